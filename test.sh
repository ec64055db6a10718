#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
BUILD=${QDX_BUILD_DIR:-build}
SAN=OFF
# QDX_SANITIZE=1 ./test.sh: the same suite built with the address and
# undefined-behaviour sanitizers in a folder of its own (build-san/), so
# that build/ keeps its configuration.  The options are in the environment,
# so every program a test starts has them too.  Any report (a memory
# error, a leak at exit, an undefined behaviour) stops the process that
# made it with SIGABRT, so a test cannot take it for an ordinary exit
# status.  The address sanitizer's reports, leaks included, are written to
# build-san/sanitizer/ (named by program and process), where a report of a
# program whose standard error a test discards is kept too: any file there
# fails the run, and its text is shown at the end.  The undefined-behaviour
# sanitizer writes to standard error whatever its options say.
if [ "${QDX_SANITIZE:-0}" = 1 ]; then
  BUILD=${QDX_BUILD_DIR:-build-san}
  SAN=ON
  REPORTS="$PWD/$BUILD/sanitizer"
  rm -rf "$REPORTS"
  mkdir -p "$REPORTS"
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1:log_path=$REPORTS/asan:log_exe_name=1"
  export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1"
fi
# Ninja when there is no build folder yet or it was made with Ninja: it
# compiles the files of a library while the libraries below it still build.
GEN=()
if command -v ninja >/dev/null && { [ ! -f "$BUILD/CMakeCache.txt" ] || grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$BUILD/CMakeCache.txt"; }; then
  GEN=(-G Ninja)
fi
# The benchmarks are built only when asked: QDX_BENCH=1 ./test.sh.
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDX_TESTS=ON \
  -DQDX_SANITIZE="$SAN" -DQDX_BENCH="${QDX_BENCH:-OFF}" ${QDX_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD" -j"${QDX_JOBS:-$(nproc)}"
cd "$BUILD"
status=0
ctest --output-on-failure -j"${QDX_JOBS:-$(nproc)}" --timeout 600 || status=$?
if [ "$SAN" = ON ] && [ -n "$(ls -A "$REPORTS")" ]; then
  for f in "$REPORTS"/*; do echo "=== $f"; cat "$f"; done
  echo "Sanitizer reports: $(ls "$REPORTS" | wc -l) in $REPORTS" >&2
  status=1
fi
exit "$status"
