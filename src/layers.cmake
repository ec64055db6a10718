# The check of the QDX_USES table against the sources, kept apart so that a
# test can run it on a tree of its own.
#
# qdx_layer_faults(root subsystems out): for each folder of `subsystems`
# (and platform) under `root`, what breaks the table as it is written:
#   - an include of a library that the folder's QDX_USES_<folder> does not
#     list (platform, below all, and the folder itself are always allowed;
#     a library reached only through another is not: the table names
#     every library a folder builds on directly);
#   - a library that QDX_USES_<folder> lists and no source of the folder
#     includes (an edge left over from code that is gone).
# `out` gets one line per fault, empty when the table and the sources agree.
function(qdx_layer_faults root subsystems out)
  set(faults "")
  foreach(sub platform ${subsystems})
    set(direct ${sub} platform ${QDX_USES_${sub}})
    if(sub STREQUAL "platform")
      set(direct platform)
    endif()
    set(used "")
    file(GLOB files ${root}/${sub}/*.h ${root}/${sub}/*.cpp)
    foreach(f ${files})
      file(STRINGS ${f} includes REGEX "^#include \"[a-z0-9]+/")
      foreach(inc ${includes})
        string(REGEX REPLACE "^#include \"([a-z0-9]+)/.*" "\\1" folder "${inc}")
        if(NOT folder IN_LIST direct)
          list(APPEND faults "${f}: ${sub} does not build on ${folder} directly (${inc})")
        else()
          list(APPEND used ${folder})
        endif()
      endforeach()
    endforeach()
    foreach(dep ${QDX_USES_${sub}})
      if(NOT dep IN_LIST used)
        list(APPEND faults "${sub} lists ${dep} in QDX_USES_${sub} but includes none of its headers")
      endif()
    endforeach()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()
