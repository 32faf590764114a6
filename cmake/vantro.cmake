# Shared build rules: every module is a static library named after its
# folder, includes are rooted at the source tree ("base/json.hpp"), and each
# module has one GoogleTest executable per test label.

include(GoogleTest)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

add_library(vantro_warnings INTERFACE)
target_compile_options(vantro_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(VANTRO_WERROR)
  target_compile_options(vantro_warnings INTERFACE -Werror)
endif()

# vantro_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(vantro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vantro_warnings ${ARG_PRIVATE_DEPS})
endfunction()

# vantro_tests(NAME LABEL unit|integration|ui SOURCES ... [DEPS ...])
# Tests run with the source tree's root as their working directory so that
# fixtures under tests/data/ are found the same way from ctest and by hand.
function(vantro_tests name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main vantro_warnings)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${ARG_LABEL}
    DISCOVERY_TIMEOUT 120)
endfunction()
