# Shared build rules for the game's libraries, tests and tools.

# Warnings on everywhere; floating point stays exact (ball flights must replay
# bit for bit at every optimisation level).
add_library(qrl_options INTERFACE)
target_compile_options(qrl_options INTERFACE
  -Wall -Wextra -Wno-unused-parameter
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-missing-field-initializers>
  -ffp-contract=off -fno-fast-math)
target_include_directories(qrl_options INTERFACE ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(qrl_options INTERFACE
  QRL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
# A fuzz finding must stop the run and leave its input behind, whatever the
# sanitizer options of the environment say: nothing recovers.
if(QRL_BUILD_FUZZ)
  target_compile_options(qrl_options INTERFACE
    -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
  target_link_options(qrl_options INTERFACE -fsanitize=address,undefined)
endif()
if(QRL_SANITIZE)
  target_compile_options(qrl_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(qrl_options INTERFACE -fsanitize=address,undefined)
endif()
if(QRL_TSAN)
  target_compile_options(qrl_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(qrl_options INTERFACE -fsanitize=thread)
endif()

# qrl_add_library(<area> [DEPS <area>...] [LIBS <targets>...])
# Builds every .cpp below src/<area> (subfolders included) into qrl_<area>.
function(qrl_add_library area)
  cmake_parse_arguments(A "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  if(NOT srcs)
    set(srcs ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(qrl_${area} STATIC ${srcs})
  target_link_libraries(qrl_${area} PUBLIC qrl_options Threads::Threads ${A_LIBS})
  foreach(dep ${A_DEPS})
    target_link_libraries(qrl_${area} PUBLIC qrl_${dep})
  endforeach()
endfunction()

# qrl_add_test(<name> LIBS <targets>... [SOURCES ...])
# One GoogleTest program per test folder (all its .cpp files unless SOURCES
# is given), registered with CTest as one test.
function(qrl_add_test name)
  cmake_parse_arguments(A "" "" "LIBS;SOURCES" ${ARGN})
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
  add_test(NAME ${name} COMMAND test_${name})
  # Tests run headless and find the sample data in the program folder.
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QRL_HEADLESS=1;QRL_PROGRAM_DIR=${QRL_PROGRAM_DIR};SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy"
    TIMEOUT 600)
  if(TARGET qrl_sample_data)
    add_dependencies(test_${name} qrl_sample_data)
  endif()
endfunction()

# qrl_add_bench(<name> LIBS <targets>...): every .cpp of the folder.
function(qrl_add_bench name)
  cmake_parse_arguments(A "" "" "LIBS;SOURCES" ${ARGN})
  if(A_SOURCES)
    set(srcs ${A_SOURCES})
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  if(NOT srcs)
    return()
  endif()
  add_executable(bench_${name} ${srcs})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  target_link_libraries(bench_${name} PRIVATE ${A_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
