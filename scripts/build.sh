#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh [release|asan|tsan] [extra cmake args...]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}; shift || true
dir=build/$flavour
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEXA_WERROR=${TORVEXA_WERROR:-OFF})
case "$flavour" in
  release) ;;
  asan) args+=(-DTORVEXA_SANITIZE=address) ;;
  tsan) args+=(-DTORVEXA_SANITIZE=thread) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" "${args[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
