# Fails when any of the files FILES (objects or programs, separated by '|')
# holds a symbol named by NAMES (names separated by '|': the test switches
# of platform/testhooks.h):
#   cmake -DNM=nm "-DNAMES=a|b" "-DFILES=x.o|y" -P sin_ganchos.cmake
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  execute_process(COMMAND ${NM} -C ${file} OUTPUT_VARIABLE symbols RESULT_VARIABLE r ERROR_VARIABLE err)
  if(NOT r EQUAL 0)
    message(FATAL_ERROR "${NM} ${file}: ${err}")
  endif()
  # Every line ends in a blank, so that a name at the end of a line is
  # followed by something that is not part of a name.
  string(REPLACE "\n" " \n" symbols "${symbols}")
  string(REGEX MATCH "[^\n]*[^A-Za-z0-9_](${NAMES})[^A-Za-z0-9_][^\n]*" hit "${symbols}")
  if(hit)
    message(FATAL_ERROR "${file} holds a test switch: ${hit}\n"
                        "Test switches belong only in the build with tests (platform/testhooks.h).")
  endif()
endforeach()
