# cmake -DCOMPILER=CXX -DINCLUDES="-I..|-I.." -DSOURCES="a.cpp|b.cpp" -P syntax_check.cmake
# Compiles each source for syntax and warnings only; fails on the first that does not pass.
string(REPLACE "|" ";" INCLUDES "${INCLUDES}")
string(REPLACE "|" ";" SOURCES "${SOURCES}")
foreach(source IN LISTS SOURCES)
  execute_process(COMMAND ${COMPILER} -std=c++20 -fsyntax-only -Wall -Wextra -Werror ${INCLUDES} ${source}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not compile for Windows")
  endif()
  message(STATUS "ok ${source}")
endforeach()
