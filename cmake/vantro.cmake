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

# The layers, lower first. A library, test or bench program may link only
# libraries of its own layer or of layers before it, and may include only
# headers of its own folder or of libraries it links; a folder's layer is the
# longest entry that it starts with. Layers are declared before their code
# arrives, so that each subsystem lands in its place:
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
  app/actions
  app/i18n
  app/services
  app/preferences
  app/toasts
  app/assistant
  app/updates
  app/ui/components
  app/ui/testing
  app/ui/chrome
  app/editor/core
  app/editor/texts
  app/editor/commands
  app/editor/view
  app/editor/sheets
  app/speech
  app/shell
  app/main
  bench)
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
# vantro_library(NAME HEADERS ... [DEPS ...]): headers only.
function(vantro_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;HEADERS;DEPS;PRIVATE_DEPS" ${ARGN})
  if(ARG_HEADERS)
    add_library(${name} INTERFACE ${ARG_HEADERS})
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  else()
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE vantro_warnings ${ARG_PRIVATE_DEPS})
  endif()
  vantro_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES VANTRO_LAYER ${layer} VANTRO_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY VANTRO_LIBRARIES ${name})
  set_property(GLOBAL APPEND PROPERTY VANTRO_LIBRARY_FOLDERS ${folder})
endfunction()

# What `target` links itself: a headers-only library links only for its
# users.
function(vantro_links_of target out)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  else()
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The libraries `target` may use: those it links, and what they link
# publicly, through every step.
function(vantro_linked_closure target out)
  get_property(libraries GLOBAL PROPERTY VANTRO_LIBRARIES)
  vantro_links_of(${target} pending)
  set(closure "")
  while(pending)
    list(POP_FRONT pending dependency)
    if(NOT dependency IN_LIST libraries OR dependency IN_LIST closure)
      continue()
    endif()
    list(APPEND closure ${dependency})
    get_target_property(public ${dependency} INTERFACE_LINK_LIBRARIES)
    if(public)
      list(APPEND pending ${public})
    endif()
  endwhile()
  set(${out} ${closure} PARENT_SCOPE)
endfunction()

# The folder of the library that owns the header `path` (relative to the
# source tree): the longest library folder it lies in; empty when none does.
function(vantro_owner_of path out)
  get_filename_component(directory ${path} DIRECTORY)
  get_property(known GLOBAL PROPERTY VANTRO_OWNER_OF_${directory} SET)
  if(NOT known)
    get_property(folders GLOBAL PROPERTY VANTRO_LIBRARY_FOLDERS)
    set(found "")
    set(found_length 0)
    foreach(folder IN LISTS folders)
      string(LENGTH "${folder}" length)
      if((directory STREQUAL folder OR directory MATCHES "^${folder}/") AND length GREATER found_length)
        set(found ${folder})
        set(found_length ${length})
      endif()
    endforeach()
    set_property(GLOBAL PROPERTY VANTRO_OWNER_OF_${directory} "${found}")
  endif()
  get_property(owner GLOBAL PROPERTY VANTRO_OWNER_OF_${directory})
  set(${out} "${owner}" PARENT_SCOPE)
endfunction()

# Fails when a source of `target`, or a header of its own folder that one
# includes, includes a header of a library `target` does not link.
function(vantro_check_includes target folder)
  vantro_linked_closure(${target} closure)
  set(allowed ${folder})
  foreach(library IN LISTS closure)
    get_target_property(library_folder ${library} VANTRO_FOLDER)
    list(APPEND allowed ${library_folder})
  endforeach()
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(pending "")
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    if(EXISTS ${source} AND NOT relative MATCHES "^\\.\\./")
      list(APPEND pending ${relative})
    endif()
  endforeach()
  set(seen ${pending})
  while(pending)
    list(POP_FRONT pending file)
    file(STRINGS ${PROJECT_SOURCE_DIR}/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/[^\"]+\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
      vantro_owner_of(${header} owner)
      # A program's folder that holds no library (bench/) has headers of
      # its own too, whose includes count as the program's.
      get_filename_component(header_folder ${header} DIRECTORY)
      if(owner STREQUAL "" AND header_folder STREQUAL folder)
        set(owner ${folder})
      endif()
      if(owner STREQUAL "")
        continue()
      endif()
      if(NOT owner IN_LIST allowed)
        message(SEND_ERROR "${target} (${folder}): ${file} includes ${header}, "
                           "a header of ${owner}/, whose library it does not link")
      endif()
      if(owner STREQUAL folder AND EXISTS ${PROJECT_SOURCE_DIR}/${header} AND NOT header IN_LIST seen)
        list(APPEND pending ${header})
        list(APPEND seen ${header})
      endif()
    endforeach()
  endwhile()
endfunction()

# Fails the configure step when a library, a test or a bench program links
# one of a later layer, crosses a VANTRO_INDEPENDENT pair, or includes a
# header of a library it does not link. Called once every library is
# declared.
function(vantro_check_layers)
  get_property(libraries GLOBAL PROPERTY VANTRO_LIBRARIES)
  get_property(programs GLOBAL PROPERTY VANTRO_TEST_PROGRAMS)
  get_property(benches GLOBAL PROPERTY VANTRO_BENCH_PROGRAMS)
  foreach(target IN LISTS libraries programs benches)
    get_target_property(layer ${target} VANTRO_LAYER)
    get_target_property(folder ${target} VANTRO_FOLDER)
    # The tests of a tree may use all of that tree up to its test helpers
    # (base/testing, framework/testing), which come after what they test.
    if(target IN_LIST programs)
      foreach(helpers IN LISTS VANTRO_LAYERS)
        string(REGEX REPLACE "/testing$" "" tree "${helpers}")
        if(NOT tree STREQUAL helpers AND folder MATCHES "^${tree}(/|$)")
          list(FIND VANTRO_LAYERS ${helpers} helpers_layer)
          if(helpers_layer GREATER layer)
            set(layer ${helpers_layer})
          endif()
        endif()
      endforeach()
    endif()
    vantro_links_of(${target} links)
    foreach(dependency IN LISTS links)
      if(NOT dependency IN_LIST libraries)
        continue()
      endif()
      get_target_property(dependency_layer ${dependency} VANTRO_LAYER)
      get_target_property(dependency_folder ${dependency} VANTRO_FOLDER)
      if(dependency_layer GREATER layer)
        message(SEND_ERROR "${target} (${folder}) links ${dependency} (${dependency_folder}), "
                           "a later layer in VANTRO_LAYERS")
      endif()
      foreach(pair IN LISTS VANTRO_INDEPENDENT)
        string(REPLACE ":" ";" pair "${pair}")
        list(GET pair 0 user)
        list(GET pair 1 used)
        if(folder MATCHES "^${user}(/|$)" AND dependency_folder MATCHES "^${used}(/|$)")
          message(SEND_ERROR "${target} (${folder}) links ${dependency} (${dependency_folder}), "
                             "but ${user}/ is independent of ${used}/")
        endif()
      endforeach()
    endforeach()
    vantro_check_includes(${target} ${folder})
  endforeach()
endfunction()

# vantro_tests(NAME LABEL unit|integration|ui|... SOURCES ... [DEPS ...] [SERIAL]
#              [OWN_MAIN] [DISPLAY WxHxD] [BUSES] [WHOLE] [OWN_TESTS]
#              [TIMEOUT SECONDS] [ENVIRONMENT VAR=VALUE ...])
# Every test program is declared here, so that the layer check sees what it
# links and includes. Tests run with the source tree's root as their working
# directory so that fixtures under tests/data/ are found the same way from
# ctest and by hand.
# By default each test of the program is found and run by itself, off
# screen. DISPLAY (an X server of its own of that screen), BUSES (a session
# bus of its own; with DISPLAY, both) or WHOLE (neither) run the whole
# program as one test named NAME, in ENVIRONMENT, for up to TIMEOUT seconds.
# OWN_TESTS: the caller declares the program's tests itself (add_test), as
# for runs of one program with other arguments or settings.
# OWN_MAIN: the program has its own main.
# SERIAL: the tests run with no other test beside them (those that play and
# record through a sound server in real time, which a loaded machine makes
# miss their periods).
function(vantro_tests name)
  cmake_parse_arguments(ARG "SERIAL;OWN_MAIN;BUSES;WHOLE;OWN_TESTS" "LABEL;DISPLAY;TIMEOUT"
                        "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set(gtest GTest::gtest GTest::gmock)
  if(NOT ARG_OWN_MAIN)
    list(APPEND gtest GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${gtest} vantro_warnings)
  # Includes rooted at the source tree also for a program that links none of
  # our libraries (one that drives the built program).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  vantro_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES VANTRO_LAYER ${layer} VANTRO_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY VANTRO_TEST_PROGRAMS ${name})
  if(ARG_LABEL STREQUAL "unit")
    set_property(GLOBAL APPEND PROPERTY VANTRO_UNIT_TEST_PROGRAMS ${name})
  endif()
  if(ARG_OWN_TESTS)
    return()
  endif()
  if(ARG_DISPLAY OR ARG_BUSES OR ARG_WHOLE)
    set(runner "")
    if(ARG_BUSES)
      list(APPEND runner ${PROJECT_SOURCE_DIR}/framework/testing/own_buses)
      if(ARG_DISPLAY)
        list(APPEND runner --screen ${ARG_DISPLAY})
      endif()
    elseif(ARG_DISPLAY)
      list(APPEND runner ${PROJECT_SOURCE_DIR}/framework/testing/own_display ${ARG_DISPLAY})
    endif()
    add_test(NAME ${name} COMMAND ${runner} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES LABELS ${ARG_LABEL})
    if(ARG_TIMEOUT)
      set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endif()
    if(ARG_ENVIRONMENT)
      set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    endif()
    if(ARG_SERIAL)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
    return()
  endif()
  # Tests that make Qt objects draw off screen, never on whatever display
  # the shell running them has; Qt picks no platform by itself without one.
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    PROPERTIES LABELS ${ARG_LABEL} RUN_SERIAL ${ARG_SERIAL}
               ENVIRONMENT QT_QPA_PLATFORM=offscreen
    DISCOVERY_TIMEOUT 120)
endfunction()

# vantro_bench(NAME SOURCES ... [DEPS ...]): a program the bench/NAME
# scripts run against their reference tools, under the layer check like
# every program.
function(vantro_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} vantro_warnings)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  vantro_layer_of(${CMAKE_CURRENT_SOURCE_DIR} layer)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES VANTRO_LAYER ${layer} VANTRO_FOLDER ${folder})
  set_property(GLOBAL APPEND PROPERTY VANTRO_BENCH_PROGRAMS ${name})
endfunction()
