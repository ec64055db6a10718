#!/usr/bin/env bash
# Starts a station: installs what is missing, builds the program in its own
# folder (build-puesto/, without the tests, apart from ./test.sh's build/),
# puts the copy the stations run in place whole (bin/quolidax, written
# aside and renamed), lays the delivered files into a fresh working
# directory work/ (when there is none; an existing one gets the screen
# texts of this build to merge) and starts the program there through the
# launcher tools/lanzador, which runs the PDF step the program leaves.
set -euo pipefail
cd "$(dirname "$0")"
tools/deps.sh
BUILD=${QDX_RUN_BUILD_DIR:-build-puesto}
mkdir -p "$BUILD"
# Two stations starting at once build one after the other.
exec 8>"$BUILD/.run.lck"
flock 8
# Ninja when there is no build folder yet or it was made with Ninja: it
# compiles the files of a library while the libraries below it still build.
GEN=()
if command -v ninja >/dev/null && { [ ! -f "$BUILD/CMakeCache.txt" ] || grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja' "$BUILD/CMakeCache.txt"; }; then
  GEN=(-G Ninja)
fi
cmake -S . -B "$BUILD" "${GEN[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQDX_TESTS=OFF -DQDX_BENCH=OFF >/dev/null
cmake --build "$BUILD" -j"${QDX_JOBS:-$(nproc)}" --target quolidax deliveries
# A station already running keeps its program; one starting meanwhile runs
# the old copy or the new one, whole.
tools/instala "$BUILD/src/quolidax" bin/quolidax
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
flock -u 8
exec 8>&-
cd work
exec ../tools/lanzador
