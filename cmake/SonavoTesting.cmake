# sonavo_add_test(NAME <name> LABEL <unit|gui|audio|a11y|bench-smoke|fuzz>
#                 SOURCES <files...> [LIBS <targets...>] [WRAPPER <script>] [TIMEOUT <s>]
#                 [QT_MAIN] [NO_GTEST_MAIN] [ENV <VAR=value...>] [RESOURCE_LOCK <names...>])
#
# Builds one test executable and registers it with CTest under its label.
# QT_MAIN links a GoogleTest main that creates a QApplication (offscreen unless a display is given).
# WRAPPER runs the test through a fixture script, for example tests/fixtures/with-pulse.
function(sonavo_add_test)
  cmake_parse_arguments(T "QT_MAIN;NO_GTEST_MAIN" "NAME;LABEL;WRAPPER;TIMEOUT"
                        "SOURCES;LIBS;ENV;RESOURCE_LOCK" ${ARGN})
  if(NOT T_NAME OR NOT T_LABEL OR NOT T_SOURCES)
    message(FATAL_ERROR "sonavo_add_test needs NAME, LABEL and SOURCES")
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(T_QT_MAIN)
    target_link_libraries(${T_NAME} PRIVATE sonavo_qt_gtest_main)
  elseif(NOT T_NO_GTEST_MAIN)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    SONAVO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SONAVO_PROGRAM_DIR="${SONAVO_PROGRAM_DIR}"
    SONAVO_TEST_TMP="${CMAKE_BINARY_DIR}/tests/tmp")
  if(T_WRAPPER)
    add_test(NAME ${T_NAME} COMMAND ${T_WRAPPER} $<TARGET_FILE:${T_NAME}>)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "LC_ALL=C.UTF-8" ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()

# sonavo_add_script_test(NAME <name> LABEL <label> COMMAND <command...> [TIMEOUT <s>] [SERIAL])
# Registers a test that is a script rather than a test executable. SERIAL runs it alone: tests that
# wait for a real screen reader's speech get flaky when the machine is busy with other tests.
function(sonavo_add_script_test)
  cmake_parse_arguments(T "SERIAL" "NAME;LABEL;TIMEOUT" "COMMAND;ENV;RESOURCE_LOCK" ${ARGN})
  add_test(NAME ${T_NAME} COMMAND ${T_COMMAND})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set(env "LC_ALL=C.UTF-8" ${T_ENV})
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABEL}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "${env}")
  if(T_SERIAL)
    set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
  endif()
  if(T_RESOURCE_LOCK)
    set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
endfunction()

# sonavo_add_fuzzer(NAME <name> SOURCES <files...> LIBS <targets...> [CORPUS <folder>] [SECONDS <n>])
# A libFuzzer target; CTest runs it for a bounded time on its seed corpus (label fuzz).
function(sonavo_add_fuzzer)
  cmake_parse_arguments(F "" "NAME;CORPUS;SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT SONAVO_FUZZ)
    return()
  endif()
  add_executable(${F_NAME} ${F_SOURCES})
  set_target_properties(${F_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/bin)
  target_link_libraries(${F_NAME} PRIVATE ${F_LIBS})
  target_link_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  target_compile_options(${F_NAME} PRIVATE -fsanitize=fuzzer)
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  set(work ${CMAKE_BINARY_DIR}/fuzz/work/${F_NAME})
  add_test(NAME ${F_NAME}
           COMMAND ${PROJECT_SOURCE_DIR}/fuzz/run-fuzzer $<TARGET_FILE:${F_NAME}> ${F_SECONDS}
                   ${work} ${F_CORPUS})
  math(EXPR limit "${F_SECONDS} * 3 + 60")
  set_tests_properties(${F_NAME} PROPERTIES LABELS fuzz TIMEOUT ${limit})
endfunction()
