#!/usr/bin/env bash
# Dependencies point down: platform, then common, then modbus, then the subsystems, then shell.
# Lists every include of a folder that stands above (or beside, for subsystems) the includer.
set -u
cd "$1" || exit 2
level() {
  case "$1" in
    platform) echo 0 ;; common) echo 1 ;; modbus) echo 2 ;;
    params|status|scope|canopen|profile) echo 3 ;; shell) echo 4 ;; *) echo -1 ;;
  esac
}
bad=0
for dir in platform common modbus params status scope canopen profile shell; do
  [ -d "$dir" ] || continue
  mine=$(level "$dir")
  while IFS=: read -r file line text; do
    target=$(sed -E 's|.*#include "([a-z]+)/.*|\1|' <<<"$text")
    theirs=$(level "$target")
    [ "$theirs" -lt 0 ] && continue
    # A subsystem may include its own folder and the levels below it; the params tables are shared.
    if [ "$theirs" -gt "$mine" ] || { [ "$theirs" -eq 3 ] && [ "$mine" -eq 3 ] && [ "$target" != "$dir" ] \
        && ! grep -qE '"params/pa_(table|enum)\.h"|"status/status\.h"|"params/params\.h"' <<<"$text"; }; then
      echo "$file:$line: $dir includes $target: $text"
      bad=1
    fi
  done < <(grep -rnE '^#include "[a-z]+/' "$dir" --include='*.h' --include='*.cpp')
done
exit $bad
