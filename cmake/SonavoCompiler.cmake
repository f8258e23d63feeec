# Warnings, sanitizers and fuzzing instrumentation for every target of the project.
add_compile_options(-Wall -Wextra $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local)
else()
  add_compile_options(-Wshadow-uncaptured-local)
endif()
if(SONAVO_WERROR)
  add_compile_options(-Werror)
endif()

if(SONAVO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(SONAVO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "SONAVO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  # Libraries carry coverage so that the fuzz targets that link them are guided by it.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
