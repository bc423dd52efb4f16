# One library target per folder: sources are the folder's *.cpp, tests are its *_test.cpp,
# built into one test executable per folder.
set(TETHER_WARNINGS -Wall -Wextra -Wpedantic -Wshadow=local -Wno-missing-field-initializers
  # GCC 12 reports false positives for std::string at -O3 (GCC bug 105329)
  -Wno-restrict)

function(tether_warnings target)
  target_compile_options(${target} PRIVATE ${TETHER_WARNINGS})
  if(TETHER_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# tether_library(NAME name DIR dir [PUBLIC deps...] [PRIVATE deps...] [TEST_DEPS deps...] [EXCLUDE subfolders...])
# Mesa's software GL keeps allocations for the life of the process (JIT code, no symbols to
# suppress by), so leak checking is left off for tests that open a GL context.
set(TETHER_GL_TEST_ENV "")
if(TETHER_SANITIZE)
  set(TETHER_GL_TEST_ENV "ASAN_OPTIONS=detect_leaks=0")
endif()

function(tether_library)
  cmake_parse_arguments(L "" "NAME;DIR" "PUBLIC;PRIVATE;TEST_DEPS;TEST_ENV;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all_sources CONFIGURE_DEPENDS ${L_DIR}/*.cpp)
  # Subfolders that are libraries of their own.
  foreach(sub ${L_EXCLUDE})
    list(FILTER all_sources EXCLUDE REGEX "^${L_DIR}/${sub}/")
  endforeach()
  set(sources)
  set(tests)
  foreach(src ${all_sources})
    if(src MATCHES "_test\\.cpp$" OR src MATCHES "/test_support/")
      list(APPEND tests ${src})
    else()
      list(APPEND sources ${src})
    endif()
  endforeach()
  add_library(${L_NAME} STATIC ${sources})
  target_include_directories(${L_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${L_NAME} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
  tether_warnings(${L_NAME})
  if(TETHER_BUILD_TESTS AND tests)
    add_executable(${L_NAME}_tests ${tests})
    target_link_libraries(${L_NAME}_tests PRIVATE ${L_NAME} ${L_TEST_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
    target_compile_definitions(${L_NAME}_tests PRIVATE TETHER_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    tether_warnings(${L_NAME}_tests)
    # One variable only: gtest_discover_tests (PRE_TEST) splits a list value into separate properties.
    set(env "TETHER_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
    if(L_TEST_ENV)
      set(env "${L_TEST_ENV}")
    endif()
    gtest_discover_tests(${L_NAME}_tests DISCOVERY_MODE PRE_TEST PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()
