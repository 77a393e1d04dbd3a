# Shared build helpers: warnings, sanitizers, library/test/benchmark targets.

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(glm REQUIRED)

set(SB_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

if(SUNBUN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every folder under DIR (relative to the current source folder) that has a
# CMakeLists.txt, searching deeper only where a folder has none; in name order.
# New libraries, tests and programs need no edit of a shared list.
function(sb_add_tree dir)
  set(base ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${base} OR dir IN_LIST SUNBUN_SKIP_TREES)
    return()
  endif()
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${base}/${child})
      sb_add_tree(${dir}/${child})
    endif()
  endforeach()
endfunction()

option(SUNBUN_UNITY "Compile each library's files together, a few per compile" ON)

# sb_library(NAME SOURCES ... [DEPS ...]): a static library whose include root is the
# repository root, so code includes "engine/core/Log.h", "game/data/PlayerData.h".
function(sb_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT A_SOURCES)  # header-only (so far): an interface library
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  if(SUNBUN_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE ${SB_WARNINGS})
  target_link_libraries(${name} PUBLIC ${A_DEPS})
endfunction()

# A test binary's files are compiled together (a few per compile) and without
# optimisation: most of a test file's compile time went to parsing and instantiating
# the same headers and optimising code that runs once; the code under test keeps the
# build's own optimisation in its libraries.
option(SUNBUN_TEST_UNITY "Compile each test binary's files together, unoptimised" ON)

# sb_test(NAME SOURCES ... [DEPS ...]): one GoogleTest binary, registered with ctest.
function(sb_test name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${SB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gmock GTest::gtest_main)
  if(SUNBUN_TEST_UNITY)
    target_compile_options(${name} PRIVATE -O0)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# sb_bench(NAME SOURCES ... [DEPS ...]): one Google Benchmark binary (not run by ctest).
function(sb_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${SB_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
endfunction()
