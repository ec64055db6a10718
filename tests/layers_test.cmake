# The QDX_USES check run on small trees of its own: each case sets a table,
# writes the sources of its folders and says which faults the check must
# find.  Run as: cmake -DSRC=<src folder> -DWORK=<scratch folder> -P layers_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${SRC}/layers.cmake)

set(failed 0)

# case(name, expected...): runs the check on ${WORK}/${name} for folders a b c
# and compares the faults found, each reduced to what follows the path, with
# the expected ones.
function(check_case name)
  qdx_layer_faults(${WORK}/${name} "a;b;c" faults)
  set(found "")
  foreach(f ${faults})
    string(REGEX REPLACE "^.*/([a-z]+/[a-z]+\\.(h|cpp)): " "\\1: " f "${f}")
    list(APPEND found "${f}")
  endforeach()
  if(NOT "${found}" STREQUAL "${ARGN}")
    message(SEND_ERROR "${name}: found [${found}], expected [${ARGN}]")
  endif()
endfunction()

function(source path)
  file(WRITE ${WORK}/${path} "${ARGN}\n")
endfunction()

file(REMOVE_RECURSE ${WORK})

# c builds on b, b on a: each includes what it lists, and platform.
set(QDX_USES_a "")
set(QDX_USES_b a)
set(QDX_USES_c b)
source(agree/a/x.h "#include \"platform/num.h\"")
source(agree/b/y.cpp "#include \"a/x.h\"\n#include \"b/y.h\"")
source(agree/c/z.cpp "#include \"b/y.h\"")
check_case(agree)

# c reaches a only through b: an include of a needs a in c's own list.
source(indirect/a/x.h "")
source(indirect/b/y.cpp "#include \"a/x.h\"")
source(indirect/c/z.cpp "#include \"b/y.h\"\n#include \"a/x.h\"")
check_case(indirect "c/z.cpp: c does not build on a directly (#include \"a/x.h\")")

# b still lists a, whose last include has gone.
set(QDX_USES_c b)
source(unused/a/x.h "")
source(unused/b/y.cpp "#include \"b/y.h\"")
source(unused/c/z.cpp "#include \"b/y.h\"")
check_case(unused "b lists a in QDX_USES_b but includes none of its headers")
