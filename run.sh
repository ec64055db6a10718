#!/usr/bin/env bash
# Installs what is missing, builds the program, lays the delivered files into
# a fresh working directory work/ (when there is none; an existing one gets
# the screen texts of this build to merge) and starts it there.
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
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDX_TESTS=OFF -DQDX_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"${QDX_JOBS:-$(nproc)}" --target quolidax deliveries
TEXTOS="$BUILD/deliveries/RENTEXTO.DBF"
if [ ! -d work ]; then
  mkdir -p work
  cp "$BUILD"/deliveries/* work/ 2>/dev/null || true
  # The screen texts just laid are the delivery merged so far.
  if [ -f "$TEXTOS" ]; then cp "$TEXTOS" work/RENTEXTO.ORI; fi
fi
# Screen texts of this build that the folder has not merged yet: laid as
# RENTEXTO.RES (written aside and renamed, so a station starting meanwhile
# never reads half a file); the program merges them into the office's
# RENTEXTO.DBF at its next start.
if [ -f "$TEXTOS" ] && ! cmp -s "$TEXTOS" work/RENTEXTO.ORI; then
  cp "$TEXTOS" work/RENTEXTO.RE_
  mv -f work/RENTEXTO.RE_ work/RENTEXTO.RES
fi
cd work
exec "../$BUILD/src/quolidax" "$@"
