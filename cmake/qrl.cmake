# Shared build rules for the game's libraries, tests and tools.

# Compiles go through ccache when it is installed (its cache lives in the
# user's cache folder, so a second build of a tree, or of a fresh clone,
# reuses the first's work), and links through mold when the compiler can use
# it.
option(QRL_CCACHE "Compile through ccache when it is installed" ON)
if(QRL_CCACHE)
  find_program(QRL_CCACHE_PROGRAM ccache)
  if(QRL_CCACHE_PROGRAM)
    # A compile's key must not name the folder the tree was cloned into, or
    # a second clone (CI clones afresh every run) reuses nothing: paths below
    # the source folder are hashed relative to it, the objects' file names
    # are written relative to it (so the working folder is left out of the
    # key too), and the folders and programs a test needs are no compile
    # flags but a table of their own (qrl_build_paths below). The test
    # programs' precompiled header is cached too, and known to the cache by
    # what it is made of (qrl_pch_sum below). cmake/ccache_launch.sh says how.
    set(qrl_launcher ${PROJECT_SOURCE_DIR}/cmake/ccache_launch.sh ${PROJECT_SOURCE_DIR} ${QRL_CCACHE_PROGRAM})
    set(CMAKE_C_COMPILER_LAUNCHER ${qrl_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${qrl_launcher})
  endif()
endif()
add_compile_options(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=mold QRL_HAVE_MOLD)
if(QRL_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The sanitizer builds look for faults, not speed: -O1 keeps the tests quick
# to run, line tables keep the reports' stacks readable, and the test
# programs' own sources (assertions over the libraries) compile at -O0.
if(QRL_SANITIZE OR QRL_TSAN OR QRL_BUILD_FUZZ)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(qrl_lines -gline-tables-only)
  else()
    set(qrl_lines -g1)
  endif()
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 ${qrl_lines}")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 ${qrl_lines}")
endif()

# The few hot loops a player waits on (the renderer module's pixel loops,
# the unpackers) compile at -O3 in the optimised builds: their fast paths
# (wide loops, tables looked up together) only hold there. Nothing that
# computes a ball flight is among them, so flights stay bit for bit.
set(QRL_SPEED_FLAGS "")
if(NOT (QRL_SANITIZE OR QRL_TSAN OR QRL_BUILD_FUZZ) AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
  set(QRL_SPEED_FLAGS -O3)
endif()

# Warnings on everywhere; floating point stays exact (ball flights must replay
# bit for bit at every optimisation level).
add_library(qrl_options INTERFACE)
target_compile_options(qrl_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  -ffp-contract=off -fno-fast-math)
# The test tree (and so CI) treats a warning in our own code as an error: it
# is mended where it arises, never switched off.
option(QRL_WERROR "Fail the build on any compiler warning in our own code" OFF)
if(QRL_WERROR)
  target_compile_options(qrl_options INTERFACE -Werror)
endif()
target_include_directories(qrl_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
# Nothing recovers from a finding: a fuzz finding stops the run and leaves
# its input behind, whatever the sanitizer options of the environment say.
if(QRL_SANITIZE OR QRL_BUILD_FUZZ)
  target_compile_options(qrl_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(qrl_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzz targets link the libraries of the tree they are built in; the
# readers they feed carry the fuzzer's coverage (fuzz/CMakeLists.txt).
if(QRL_BUILD_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QRL_BUILD_FUZZ needs clang (CC=clang CXX=clang++)")
endif()
if(QRL_TSAN)
  target_compile_options(qrl_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qrl_options INTERFACE -fsanitize=thread)
endif()

# The standard headers nearly every file of the game's libraries includes,
# parsed once for all of them instead of in each of their files: one
# precompiled header, made by a target of its own with the libraries' own
# flags and reused by each library (qrl_add_library). A file with flags of
# its own (the fuzzed readers, the unpackers' speed) skips it
# (qrl_skip_library_pch). It only saves parsing: every file still includes
# what it uses. Clang only: gcc 12 warns inside the standard headers once
# they come from a precompiled header (-Warray-bounds in std::string's
# inlined copies), which it does not when they are parsed in the file.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(qrl_library_pch_default ON)
else()
  set(qrl_library_pch_default OFF)
endif()
option(QRL_LIBRARY_PCH "Parse the standard headers once for all the game's libraries" ${qrl_library_pch_default})
set(QRL_LIBRARY_PCH_HEADERS <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio>
  <cstdlib> <cstring> <functional> <memory> <mutex> <new> <string> <string_view> <thread> <utility> <vector>)

# The flags a target that makes or uses a precompiled header compiles with:
# clang leaves the header's time out of it, so the compiler cache's copy of
# a file that uses it matches a header made anew.
function(qrl_pch_flags target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
  endif()
endfunction()

function(qrl_library_pch target)
  if(NOT QRL_LIBRARY_PCH)
    return()
  endif()
  if(NOT TARGET qrl_library_pch)
    add_library(qrl_library_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(qrl_library_pch PRIVATE qrl_options)
    qrl_pch_flags(qrl_library_pch)
    target_precompile_headers(qrl_library_pch PRIVATE ${QRL_LIBRARY_PCH_HEADERS})
    # The standard library's files the header is made of, as the compiler
    # finds them, are what its sum is made of.
    set(list_file ${CMAKE_CURRENT_BINARY_DIR}/qrl_library_pch_headers.cpp)
    set(includes "")
    foreach(h ${QRL_LIBRARY_PCH_HEADERS})
      string(APPEND includes "#include ${h}\n")
    endforeach()
    file(WRITE ${list_file} "${includes}")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++${CMAKE_CXX_STANDARD} -M ${list_file}
      OUTPUT_VARIABLE deps RESULT_VARIABLE failed ERROR_QUIET)
    if(failed)
      message(FATAL_ERROR "the compiler does not find the standard headers of the libraries' precompiled header")
    endif()
    string(REGEX REPLACE "\\\\\n" " " deps "${deps}")
    string(REGEX REPLACE "^[^:]*:" "" deps "${deps}")
    separate_arguments(deps UNIX_COMMAND "${deps}")
    list(REMOVE_ITEM deps ${list_file})
    list(REMOVE_DUPLICATES deps)
    qrl_pch_sum(qrl_library_pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/qrl_library_pch.dir/cmake_pch.hxx ${deps})
  endif()
  qrl_pch_flags(${target})
  target_precompile_headers(${target} REUSE_FROM qrl_library_pch)
endfunction()

# qrl_skip_library_pch(<area> <file>...): files of src/<area> that compile
# with flags of their own, which the libraries' precompiled header was not
# made with.
function(qrl_skip_library_pch area)
  set_source_files_properties(${ARGN} DIRECTORY ${PROJECT_SOURCE_DIR}/src/${area}
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# qrl_add_library(<area> [DEPS <area>...] [LIBS <targets>...])
# Builds the .cpp files of src/<area> into qrl_<area>; each subfolder with a
# CMakeLists.txt of its own adds its sources to the same library.
function(qrl_add_library area)
  cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  file(GLOB rooms LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qrl_${area} STATIC ${srcs})
  target_link_libraries(qrl_${area} PUBLIC qrl_options Threads::Threads ${A_LIBS})
  qrl_library_pch(qrl_${area})
  foreach(dep ${A_DEPS})
    target_link_libraries(qrl_${area} PUBLIC qrl_${dep})
  endforeach()
  foreach(room ${rooms})
    if(IS_DIRECTORY ${room} AND EXISTS ${room}/CMakeLists.txt)
      add_subdirectory(${room})
    elseif(IS_DIRECTORY ${room})
      message(FATAL_ERROR "${room} has no CMakeLists.txt naming its sources")
    endif()
  endforeach()
endfunction()

# qrl_build_paths(<target> <NAME>=<value>...): folders and programs of the
# build that <target> names in its code (NAME is then an expression giving
# the value as a C string). They are written into a source file of the
# target's own rather than its compile flags, so that every other compile
# of the target is the same in every checkout and the compiler cache serves
# all of them. A value may hold generator expressions ($<TARGET_FILE:...>).
function(qrl_build_paths target)
  get_target_property(table ${target} QRL_BUILD_PATHS_TABLE)
  if(NOT table)
    set(table ${CMAKE_BINARY_DIR}/build_paths/${target}.cpp)
    file(GENERATE OUTPUT ${table} CONTENT
"// Written by the build: the folders and programs this program names.
#include <cstdio>
#include <cstdlib>
#include <cstring>
namespace {
struct BuildPath { const char *name, *value; };
const BuildPath kBuildPaths[] = {
$<JOIN:$<TARGET_GENEX_EVAL:${target},$<TARGET_PROPERTY:${target},QRL_BUILD_PATHS>>,\n>
};
}  // namespace
const char *QrlBuildPath(const char *name) {
  for (const BuildPath &path : kBuildPaths)
    if (std::strcmp(path.name, name) == 0) return path.value;
  std::fprintf(stderr, \"the build names no path %s for this program\\n\", name);
  std::abort();
}
")
    target_sources(${target} PRIVATE ${table})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/include)
    target_compile_options(${target} PRIVATE "SHELL:-include qrl_build_paths.h")
    set_target_properties(${target} PROPERTIES QRL_BUILD_PATHS_TABLE ${table})
  endif()
  foreach(def ${ARGN})
    string(FIND "${def}" "=" eq)
    string(SUBSTRING "${def}" 0 ${eq} name)
    math(EXPR start "${eq} + 1")
    string(SUBSTRING "${def}" ${start} -1 value)
    set_property(TARGET ${target} APPEND PROPERTY QRL_BUILD_PATHS "{\"${name}\", \"${value}\"},")
    target_compile_definitions(${target} PRIVATE "${name}=QrlBuildPath(\"${name}\")")
  endforeach()
endfunction()

# The flags every test program compiles with (and so its shared precompiled
# headers): in the sanitizer builds the test files themselves compile at -O0
# (the libraries under test keep their flags). Only test files learn where
# the source tree is (their reference files live there): the libraries'
# objects name no folder of the tree, so every checkout shares them in the
# compiler cache.
function(qrl_test_flags target)
  qrl_build_paths(${target} QRL_SOURCE_DIR=${PROJECT_SOURCE_DIR})
  # The program folder a test started by hand reads (tests/support/
  # own_folders.cpp asks the table for it): no compile flag, so the test
  # files that do not name it compile as before.
  set_property(TARGET ${target} APPEND PROPERTY QRL_BUILD_PATHS "{\"QRL_HAND_PROGRAM_DIR\", \"${QRL_PROGRAM_DIR}\"},")
  qrl_pch_flags(${target})
  if(QRL_SANITIZE OR QRL_TSAN)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# qrl_own_folders(<var> <folder>): the environment that gives a build step
# a home, settings, data and runtime folder below <folder>, so nothing it
# runs reads or writes the user's (a test's are given by
# cmake/run_in_own_folder.sh, or by tests/support/own_folders.cpp).
function(qrl_own_folders var folder)
  set(${var}
    "HOME=${folder}/home" "XDG_CONFIG_HOME=${folder}/config" "XDG_DATA_HOME=${folder}/data"
    "XDG_CACHE_HOME=${folder}/cache" "XDG_STATE_HOME=${folder}/state" "XDG_RUNTIME_DIR=${folder}/run"
    PARENT_SCOPE)
endfunction()

# qrl_pch_sum(<target> <header> [<file>...]): the ".sum" beside a
# precompiled header (clang's .pch, gcc's .gch), by which the compiler cache
# knows it: what it is made of (the compiler, the flags <target> compiles it
# with, the headers it includes: the files given, else the test framework's,
# and ours), never the folders it was made in, which the header itself
# records. A header of them that changes runs the configuration again, and
# so writes a new sum.
function(qrl_pch_sum target header)
  if(ARGN)
    # The headers it is made of, given.
    set(framework ${ARGN})
  else()
    find_path(QRL_GTEST_INCLUDE gtest/gtest.h)
    find_path(QRL_GMOCK_INCLUDE gmock/gmock.h)
    file(GLOB_RECURSE framework ${QRL_GTEST_INCLUDE}/gtest/* ${QRL_GMOCK_INCLUDE}/gmock/*)
  endif()
  list(SORT framework)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(definitions ${target} COMPILE_DEFINITIONS)
  get_target_property(common_options qrl_options INTERFACE_COMPILE_OPTIONS)
  get_directory_property(directory_options COMPILE_OPTIONS)
  set(made_of "${CMAKE_CXX_COMPILER} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_CXX_STANDARD}"
    " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}} ${options} ${definitions} ${common_options}"
    " ${directory_options}")
  foreach(f ${framework} ${PROJECT_SOURCE_DIR}/cmake/include/qrl_build_paths.h)
    file(SHA256 ${f} h)
    string(APPEND made_of "\n${f} ${h}")
  endforeach()
  string(REPLACE "${PROJECT_SOURCE_DIR}/" "" made_of "${made_of}")
  string(REPLACE "${PROJECT_SOURCE_DIR}" "" made_of "${made_of}")
  string(SHA256 sum "${made_of}")
  file(WRITE ${header}.pch.sum "${sum}\n")
  file(WRITE ${header}.gch.sum "${sum}\n")
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${framework})
endfunction()

# qrl_add_test(<name> LIBS <targets>... [SOURCES ...] [SHARDS n]
#               [ALONE <part>=<filter>...])
# One GoogleTest program per test folder (all its .cpp files unless SOURCES
# is given). It is registered with CTest as one test, or as n tests that each
# run one shard of its cases (<name>/0 ... <name>/n-1), so CTest spreads a
# long program over the cores; qrl_test_properties sets properties on all of
# them. A case far longer than the rest (a whole round, copies of the game
# meeting) runs as a test of its own, <name>/<part>, with the cases the
# GoogleTest filter names, and the shards leave them out: a shard's cases
# fall to it by their order, so one long case would make its shard the
# longest test of the run whichever shard it fell to.
function(qrl_add_test name)
  cmake_parse_arguments(A "" "SHARDS" "LIBS;SOURCES;ALONE" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(test_${name} ${srcs})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  qrl_test_flags(test_${name})
  # The framework's headers are most of what a test file parses: they are
  # parsed once for every test program.
  if(NOT TARGET qrl_test_pch)
    add_executable(qrl_test_pch EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    # Built only for its header, it is linked beside the test programs: in
    # the program folder every tree's runtime output goes to, it would ship
    # with the game.
    set_target_properties(qrl_test_pch PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_link_libraries(qrl_test_pch PRIVATE qrl_options GTest::gtest GTest::gmock GTest::gtest_main)
    qrl_test_flags(qrl_test_pch)
    target_precompile_headers(qrl_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    qrl_pch_sum(qrl_test_pch ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/qrl_test_pch.dir/cmake_pch.hxx)
  endif()
  target_precompile_headers(test_${name} REUSE_FROM qrl_test_pch)
  # Started by hand, outside the runner below, a test program makes folders
  # of its own all the same (tests/support/own_folders.cpp).
  if(NOT TARGET qrl_test_own_folders)
    add_library(qrl_test_own_folders OBJECT ${PROJECT_SOURCE_DIR}/tests/support/own_folders.cpp)
    target_link_libraries(qrl_test_own_folders PRIVATE qrl_options GTest::gtest)
    target_include_directories(qrl_test_own_folders PRIVATE ${PROJECT_SOURCE_DIR}/cmake/include)
  endif()
  target_link_libraries(test_${name} PRIVATE qrl_test_own_folders)
  if(NOT A_SHARDS)
    set(A_SHARDS 1)
  endif()
  # Every test runs in a folder of its own, made afresh for each run of
  # CTest and removed once it passed (cmake/run_in_own_folder.sh): what it
  # writes, its temporary files among them, stays below the build tree and
  # goes with it, and two runs in one tree never share one.
  set(run sh ${PROJECT_SOURCE_DIR}/cmake/run_in_own_folder.sh ${CMAKE_BINARY_DIR}/tests/runs)
  set(tests)
  set(alone_filters)
  foreach(part ${A_ALONE})
    string(FIND "${part}" "=" at)
    string(SUBSTRING "${part}" 0 ${at} part_name)
    math(EXPR at "${at} + 1")
    string(SUBSTRING "${part}" ${at} -1 filter)
    add_test(NAME ${name}/${part_name} COMMAND ${run} ${name}-${part_name} $<TARGET_FILE:test_${name}>)
    set_tests_properties(${name}/${part_name} PROPERTIES ENVIRONMENT "GTEST_FILTER=${filter}")
    set_property(GLOBAL PROPERTY QRL_TESTS_${name}/${part_name} ${name}/${part_name})
    list(APPEND tests ${name}/${part_name})
    list(APPEND alone_filters ${filter})
  endforeach()
  # The shards run every case no part of its own takes.
  set(rest)
  if(alone_filters)
    string(REPLACE ";" ":" rest "GTEST_FILTER=-${alone_filters}")
  endif()
  set(shards)
  if(A_SHARDS EQUAL 1)
    set(shards ${name})
    add_test(NAME ${name} COMMAND ${run} ${name} $<TARGET_FILE:test_${name}>)
    if(rest)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${rest}")
    endif()
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(i RANGE ${last})
      add_test(NAME ${name}/${i} COMMAND ${run} ${name}-${i} $<TARGET_FILE:test_${name}>)
      set_tests_properties(${name}/${i} PROPERTIES ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${i}")
      if(rest)
        set_property(TEST ${name}/${i} APPEND PROPERTY ENVIRONMENT "${rest}")
      endif()
      list(APPEND shards ${name}/${i})
    endforeach()
  endif()
  list(APPEND tests ${shards})
  set_property(GLOBAL PROPERTY QRL_TESTS_${name} ${tests})
  set_property(GLOBAL PROPERTY QRL_SHARDS_${name} ${shards})
  # Tests run headless, find the sample data in the program folder and keep
  # their settings, saves and temporary files in their own folder, never the
  # user's (the runner gives its home, settings, data and temporary folders):
  # a test (or a process it starts) that loses QRL_CONFIG_DIR still finds a
  # home of its own.
  foreach(t ${tests})
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT
      "QRL_HEADLESS=1" "QRL_PROGRAM_DIR=${QRL_PROGRAM_DIR}" "SDL_VIDEODRIVER=dummy" "SDL_AUDIODRIVER=dummy")
    # Two of CTest's slots: scripts/test.sh gives CTest two a core, so the
    # tests that keep a core busy run one a core, and each that mostly
    # waits (qrl_test_properties WAITS) takes one slot beside them.
    set_tests_properties(${t} PROPERTIES TIMEOUT 600 PROCESSORS 2)
  endforeach()
  if(TARGET qrl_sample_data)
    add_dependencies(test_${name} qrl_sample_data)
  endif()
endfunction()

# qrl_test_properties(<name> [ENVIRONMENT <var=value>...] [COST <n>]
#                     [COSTS <n0> <n1>...]): the environment is added to
# every test of program <name>, its parts of their own among them; COST
# (seconds its shards take together) lets CTest start the longest tests
# first, each shard given its share, and COSTS names each shard's own (the
# shards of a program seldom take alike: a long case makes its shard the
# longest). A set COST is what CTest goes by, in a fresh clone and after
# runs alike: the times of earlier runs count only for a test without one.
# A part of its own names its cost as
# qrl_test_properties(<name>/<part> COST <n>). A fresh clone has
# no times of an earlier run: every program and part that takes more than a
# few seconds names its cost, or CTest may start it last. WAITS marks a
# program whose tests spend most of their time waiting on other processes
# (copies of the game, machines of a round): each takes one of CTest's
# slots, not two, and runs beside the tests that keep a core busy.
function(qrl_test_properties name)
  cmake_parse_arguments(A "WAITS" "COST" "ENVIRONMENT;COSTS" ${ARGN})
  get_property(tests GLOBAL PROPERTY QRL_TESTS_${name})
  get_property(shards GLOBAL PROPERTY QRL_SHARDS_${name})
  if(NOT shards)
    set(shards ${tests})
  endif()
  list(LENGTH shards n)
  foreach(t ${tests})
    if(A_ENVIRONMENT)
      set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT ${A_ENVIRONMENT})
    endif()
    if(A_WAITS)
      set_tests_properties(${t} PROPERTIES PROCESSORS 1)
    endif()
  endforeach()
  if(A_COST)
    math(EXPR cost "${A_COST} / ${n}")
    foreach(t ${shards})
      set_tests_properties(${t} PROPERTIES COST ${cost})
    endforeach()
  endif()
  if(A_COSTS)
    list(LENGTH A_COSTS given)
    if(NOT given EQUAL n)
      message(FATAL_ERROR "qrl_test_properties(${name}): ${given} costs for ${n} shards")
    endif()
    foreach(t cost IN ZIP_LISTS shards A_COSTS)
      set_tests_properties(${t} PROPERTIES COST ${cost})
    endforeach()
  endif()
endfunction()

# qrl_add_bench(<name> LIBS <targets>... [SOURCES ...] [OWN_MAIN]): every .cpp
# of the folder. A program with its own main runs its benchmarks through
# bench/support/bench_main.h.
function(qrl_add_bench name)
  cmake_parse_arguments(A "OWN_MAIN" "" "LIBS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  # The shared entry fails the program when a benchmark's set-up failed.
  if(NOT A_OWN_MAIN)
    list(APPEND srcs ${PROJECT_SOURCE_DIR}/bench/support/bench_main.cpp)
  endif()
  add_executable(bench_${name} ${srcs})
  target_include_directories(bench_${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/support)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark)
  # The folder whose private copy the benchmarks work in.
  qrl_build_paths(bench_${name} QRL_BENCH_BUILD_PROGRAM_DIR=${QRL_PROGRAM_DIR})
endfunction()
