# Small helpers shared by the folders' CMakeLists.
#
# Sources are collected by glob per folder, so that a new file needs no edit of
# the build files (CONFIGURE_DEPENDS re-globs on every build).

# tess_glob(<var> <dir>...) : the .cpp/.c files directly in each dir.
function(tess_glob out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  list(SORT files)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# tess_add_test_folder(<name> LIBS <libs...> [FIXTURES <fixtures...>] [ENV <k=v>...])
# One GoogleTest executable per test folder; every test case becomes its own
# CTest test so ctest -j runs them side by side.
function(tess_add_test_folder name)
  cmake_parse_arguments(T "" "" "LIBS;FIXTURES;ENV;LABELS" ${ARGN})
  tess_glob(srcs ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TESS_FIXTURE_DIR="${TESS_FIXTURE_DIR}"
    TESS_PROGRAM_DIR="${TESS_PROGRAM_DIR}"
    TESS_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  set(env
    "QT_QPA_PLATFORM=offscreen"
    "TESS_FIXTURE_DIR=${TESS_FIXTURE_DIR}"
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitizers/tsan.supp:halt_on_error=1"
    ${T_ENV})
  # gtest_discover_tests hands list-valued PROPERTIES to set_tests_properties
  # one element at a time, which pairs the second environment entry with the
  # third and drops FIXTURES_REQUIRED. So the properties are set by a script
  # of our own that CTest reads after the discovered tests.
  set(props_script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  set(props "ENVIRONMENT \"${env}\" TIMEOUT 600")
  if(T_FIXTURES)
    string(APPEND props " FIXTURES_REQUIRED \"${T_FIXTURES}\"")
  endif()
  if(T_LABELS)
    string(APPEND props " LABELS \"${T_LABELS}\"")
  endif()
  file(WRITE ${props_script}
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES ${props})\n"
    "endforeach()\n")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_script})
endfunction()
