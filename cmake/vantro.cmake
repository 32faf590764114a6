# Shared build rules: every module is a static library, includes are rooted
# at the source tree ("base/json.hpp"), and each module has one GoogleTest
# executable per test label.

include(GoogleTest)
find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
find_package(Threads REQUIRED)

add_library(vantro_warnings INTERFACE)
target_compile_options(vantro_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(VANTRO_WERROR)
  target_compile_options(vantro_warnings INTERFACE -Werror)
endif()

# The layers, lower first. A library may link only libraries of its own
# layer or of layers before it; a library's layer is the longest entry that
# its folder starts with. Layers are declared before their code arrives,
# so that each subsystem lands in its place:
#   app/ui/components/<topic>/  the component library, one folder a topic
#   app/editor/view/<area>/     waveform, spectrogram, timeline, transport,
#                               meters, panels
#   app/shell/<part>/           window, settings, start, learn, ai
set(VANTRO_LAYERS
  base
  base/testing
  platform
  sound/buffer
  sound/document
  sound/dsp
  sound/codecs
  sound/project
  sound/demo
  sound/host
  sound/engine
  framework/core
  framework/view
  framework/pack
  framework/qt
  framework/testing
  app/i18n
  app/services
  app/editor/core
  app/speech
  app/assistant
  app/updates
  app/preferences
  app/ui/components
  app/ui/chrome
  app/editor/view
  app/editor/commands
  app/editor/sheets
  app/shell
  app/main)
# Pairs of folders "A:B" where nothing under A may link anything under B,
# although B comes first: the UI framework knows nothing of sound.
set(VANTRO_INDEPENDENT framework:sound)

function(vantro_layer_of dir out)
  file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${dir})
  set(found -1)
  set(found_length 0)
  set(index 0)
  foreach(layer IN LISTS VANTRO_LAYERS)
    string(LENGTH "${layer}" length)
    if((relative STREQUAL layer OR relative MATCHES "^${layer}/") AND length GREATER found_length)
      set(found ${index})
      set(found_length ${length})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  if(found EQUAL -1)
    message(FATAL_ERROR "${relative} is in no layer of VANTRO_LAYERS (cmake/vantro.cmake)")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# vantro_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
function(vantro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vantro_warnings ${ARG_PRIVATE_DEPS})
  vantro_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES VANTRO_LAYER ${layer} VANTRO_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY VANTRO_LIBRARIES ${name})
endfunction()

# Fails the configure step when a library links one of a later layer, or
# crosses a VANTRO_INDEPENDENT pair. Called once every library is declared.
function(vantro_check_layers)
  get_property(libraries GLOBAL PROPERTY VANTRO_LIBRARIES)
  foreach(library IN LISTS libraries)
    get_target_property(layer ${library} VANTRO_LAYER)
    get_target_property(folder ${library} VANTRO_FOLDER)
    get_target_property(links ${library} LINK_LIBRARIES)
    foreach(dependency IN LISTS links)
      if(NOT dependency IN_LIST libraries)
        continue()
      endif()
      get_target_property(dependency_layer ${dependency} VANTRO_LAYER)
      get_target_property(dependency_folder ${dependency} VANTRO_FOLDER)
      if(dependency_layer GREATER layer)
        message(FATAL_ERROR "${library} (${folder}) links ${dependency} (${dependency_folder}), "
                            "a later layer in VANTRO_LAYERS")
      endif()
      foreach(pair IN LISTS VANTRO_INDEPENDENT)
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 user)
        list(GET pair 1 used)
        if(folder MATCHES "^${user}(/|$)" AND dependency_folder MATCHES "^${used}(/|$)")
          message(FATAL_ERROR "${library} (${folder}) links ${dependency} (${dependency_folder}), "
                              "but ${user}/ is independent of ${used}/")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# vantro_tests(NAME LABEL unit|integration|ui SOURCES ... [DEPS ...])
# Tests run with the source tree's root as their working directory so that
# fixtures under tests/data/ are found the same way from ctest and by hand.
# SERIAL: the tests run with no other test beside them (those that play and
# record through a sound server in real time, which a loaded machine makes
# miss their periods).
function(vantro_tests name)
  cmake_parse_arguments(ARG "SERIAL" "LABEL" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main vantro_warnings)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${ARG_LABEL} RUN_SERIAL ${ARG_SERIAL}
    DISCOVERY_TIMEOUT 120)
endfunction()
