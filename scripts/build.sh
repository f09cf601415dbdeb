#!/usr/bin/env bash
# Configures and builds one flavour of the project.
#   scripts/build.sh [release|asan|tsan|fuzz] [extra cmake args...]
# fuzz builds the fuzz targets with clang (fuzz/run.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}; shift || true
dir=build/$flavour
args=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVEXA_WERROR=${TORVEXA_WERROR:-OFF})
case "$flavour" in
  release) ;;
  asan) args+=(-DTORVEXA_SANITIZE=address) ;;
  tsan) args+=(-DTORVEXA_SANITIZE=thread) ;;
  # Warnings are GCC's to judge: clang's own set would stop the build on code GCC accepts.
  fuzz) args+=(-DTORVEXA_SANITIZE=fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTORVEXA_WERROR=OFF) ;;
  *) echo "unknown flavour $flavour" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" "${args[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
