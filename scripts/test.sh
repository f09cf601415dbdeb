#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite.
#   scripts/test.sh [release|asan|tsan]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
scripts/setup.sh
scripts/build.sh "$flavour"
export QT_QPA_PLATFORM=offscreen
label=()
# Qt itself is not instrumented: the sanitizer runs leave the Qt view tests out.
[ "$flavour" != release ] && label=(-LE qtview)
# Pool threads are joined when the program ends, which a test's process does not do: TSan would
# report each finished, unjoined pool thread as a leak. Races are still reported.
[ "$flavour" = tsan ] && export TSAN_OPTIONS="report_thread_leaks=0${TSAN_OPTIONS:+ $TSAN_OPTIONS}"
ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)" "${label[@]}"
