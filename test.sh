#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
BUILD=${QDX_BUILD_DIR:-build}
# Ninja when there is no build folder yet or it was made with Ninja: it
# compiles the files of a library while the libraries below it still build.
GEN=()
if command -v ninja >/dev/null && { [ ! -f "$BUILD/CMakeCache.txt" ] || grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$BUILD/CMakeCache.txt"; }; then
  GEN=(-G Ninja)
fi
# The benchmarks are built only when asked: QDX_BENCH=1 ./test.sh.
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDX_TESTS=ON \
  -DQDX_BENCH="${QDX_BENCH:-OFF}" ${QDX_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD" -j"${QDX_JOBS:-$(nproc)}"
cd "$BUILD"
ctest --output-on-failure -j"${QDX_JOBS:-$(nproc)}" --timeout 600
