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
ctest --test-dir "build/$flavour" --output-on-failure -j "$(nproc)" "${label[@]}"
