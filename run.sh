#!/usr/bin/env bash
# Installs what is missing, builds the program, lays the delivered files into
# a fresh working directory work/ (when there is none) and starts it there.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
BUILD=${QDX_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDX_TESTS=OFF -DQDX_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target quolidax deliveries
if [ ! -d work ]; then
  mkdir -p work
  cp "$BUILD"/deliveries/* work/ 2>/dev/null || true
fi
cd work
exec "../$BUILD/src/quolidax" "$@"
