# shared build settings and helpers for every deliverable, test and benchmark

add_library(morva_options INTERFACE)
target_compile_options(morva_options INTERFACE -Wall -Wextra -fno-exceptions)
target_include_directories(morva_options INTERFACE ${PROJECT_SOURCE_DIR})
# UndefinedBehaviorSanitizer without its vptr check: checking the dynamic type at every
# member access of a polymorphic class took about a sixth of the engine's compile time.
# AddressSanitizer and the other undefined-behaviour checks stay.
set(MORVA_SANITIZE_COMPILE -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
if(MORVA_SANITIZE)
  target_compile_options(morva_options INTERFACE ${MORVA_SANITIZE_COMPILE})
  target_link_options(morva_options INTERFACE -fsanitize=address,undefined)
endif()

# Fuzzing builds instrument all code for coverage; only the fuzzing programs link libFuzzer.
if(MORVA_FUZZ)
  target_compile_options(morva_options INTERFACE -fsanitize=fuzzer-no-link)
  target_link_options(morva_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# Links go through lld where the compiler can use it: the test programs are many and large
# (sanitizers, debug information, the whole host library), and lld links each in a fraction
# of the default linker's time.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld MORVA_LINKER_LLD)
if(MORVA_LINKER_LLD)
  add_link_options(-fuse-ld=lld)
  # Two hundred test programs with sanitizers and debug information fill several gigabytes;
  # compressed debug sections take a fraction of that and debuggers read them as they are.
  add_link_options(-Wl,--compress-debug-sections=zlib)
endif()

# Seconds a test case may take before CTest ends it as failed: several times the longest
# case of a two-core run, so a slow machine passes and a hang fails fast.
set(MORVA_TEST_TIMEOUT 300)

# Options for test code: the engine builds without exceptions, GoogleTest needs them.
add_library(morva_test_options INTERFACE)
target_compile_options(morva_test_options INTERFACE -Wall -Wextra)
target_include_directories(morva_test_options INTERFACE ${PROJECT_SOURCE_DIR})
if(MORVA_SANITIZE)
  target_compile_options(morva_test_options INTERFACE ${MORVA_SANITIZE_COMPILE})
  target_link_options(morva_test_options INTERFACE -fsanitize=address,undefined)
endif()

# Test programs and test plug-ins compile without optimisation: their sources (GoogleTest's
# macros, fixtures) are most of the build's compile time and take several times longer at
# -O1, while the engine code they drive keeps the preset's optimisation. Benchmarks and the
# fuzzing programs keep the preset's optimisation and both sanitizers (morva_test_options).
# Test code itself is instrumented by AddressSanitizer only: the undefined-behaviour checks
# in GoogleTest's expanded macros took about a fifth of the test sources' compile time, while
# the engine code the tests drive keeps its checks.
add_library(morva_test_code INTERFACE)
target_compile_options(morva_test_code INTERFACE -Wall -Wextra -O0)
target_include_directories(morva_test_code INTERFACE ${PROJECT_SOURCE_DIR})
if(MORVA_SANITIZE)
  target_compile_options(morva_test_code INTERFACE -fsanitize=address -fno-omit-frame-pointer)
  target_link_options(morva_test_code INTERFACE -fsanitize=address,undefined)
endif()

# GoogleTest's and the standard library's headers, precompiled once for all test code:
# parsing them was about a third of a test source's compile time. GCC takes a precompiled
# header only under the flags it was built with, so there are two builds of it, one for the
# test programs' own sources (position-independent executables) and one for the sources
# they share (object libraries, position-independent code). Test code that carries the
# engine's options (no exceptions, both sanitizers) or options of its own compiles without.
set(MORVA_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
    <filesystem> <fstream> <functional> <map> <memory> <string> <vector>)
function(morva_test_pch_library name position_independent)
  add_library(${name} OBJECT ${PROJECT_SOURCE_DIR}/tests/test_headers.cpp)
  target_link_libraries(${name} PRIVATE morva_test_code GTest::gtest)
  target_precompile_headers(${name} PRIVATE ${MORVA_TEST_PCH_HEADERS})
  if(NOT position_independent)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${name} PRIVATE -fPIE)
  endif()
endfunction()

# Whether the libraries in the list pass the engine's options on to who links them, directly
# or through a library they link publicly (a private link, $<LINK_ONLY:...>, passes nothing).
function(morva_passes_engine_options libraries out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(library ${libraries})
    if(library MATCHES "^\\$<LINK_ONLY:")
      continue()
    endif()
    # "$<LINK_LIBRARY:WHOLE_ARCHIVE,name>" names the library after its feature.
    string(REGEX REPLACE "^\\$<LINK_LIBRARY:[^,]*,(.*)>$" "\\1" library "${library}")
    if(library STREQUAL "morva_options")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${library})
      get_target_property(passed ${library} INTERFACE_LINK_LIBRARIES)
      if(passed)
        morva_passes_engine_options("${passed}" passes)
        if(passes)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
endfunction()

# Whether the test target's sources compile under the flags of the precompiled headers.
function(morva_test_takes_pch target out)
  get_target_property(options ${target} COMPILE_OPTIONS)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  morva_passes_engine_options("${libraries}" engine)
  if(options OR engine)
    set(${out} FALSE PARENT_SCOPE)
  else()
    set(${out} TRUE PARENT_SCOPE)
  endif()
endfunction()

# A shared library beside the host (mvcore, mvshared, gfxcommon ...).
function(morva_shared_library name)
  add_library(${name} SHARED ${ARGN})
  target_link_libraries(${name} PRIVATE morva_options)
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
endfunction()

# A plug-in loaded by name at run time: lib/<name>.so, no "lib" prefix.
function(morva_plugin name)
  add_library(${name} MODULE ${ARGN} $<TARGET_OBJECTS:mvcore_alloc_ops>)
  target_link_libraries(${name} PRIVATE morva_options)
  set_target_properties(${name} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${MORVA_RUN_DIR}/lib
    BUILD_RPATH "$ORIGIN;$ORIGIN/.." INSTALL_RPATH "$ORIGIN;$ORIGIN/..")
endfunction()

# A program in the run folder.
function(morva_program name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:mvcore_alloc_ops>)
  target_link_libraries(${name} PRIVATE morva_options)
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN" ENABLE_EXPORTS ON)
endfunction()

# The sources of test programs are attached once every program is declared: a source that
# several programs list (host bindings, resource hosts, the fixtures of the game's tests)
# compiles once into an object library whose objects each of them links, instead of once
# in every program. It compiles with the flags of the first program that lists it; programs
# that set their own definitions, options or include folders share only among themselves.
function(morva_test_sources name)
  set(paths "")
  foreach(source ${ARGN})
    get_filename_component(path ${source} ABSOLUTE)
    list(APPEND paths ${path})
  endforeach()
  list(REMOVE_DUPLICATES paths)
  set_property(TARGET ${name} PROPERTY MORVA_TEST_SOURCES ${paths})
  set_property(GLOBAL APPEND PROPERTY MORVA_TEST_PROGRAMS ${name})
  get_property(waiting GLOBAL PROPERTY MORVA_TEST_SOURCES_WAITING)
  if(NOT waiting)
    set_property(GLOBAL PROPERTY MORVA_TEST_SOURCES_WAITING TRUE)
    cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL morva_test_attach_sources)
  endif()
endfunction()

function(morva_test_attach_sources)
  get_property(programs GLOBAL PROPERTY MORVA_TEST_PROGRAMS)
  morva_test_pch_library(morva_test_pch_pie FALSE)
  morva_test_pch_library(morva_test_pch_pic TRUE)
  foreach(program ${programs})
    morva_test_takes_pch(${program} takes)
    if(takes)
      target_precompile_headers(${program} REUSE_FROM morva_test_pch_pie)
    endif()
  endforeach()
  # Programs that share a source: the source's path and the program's own flags name them.
  set(keys "")
  foreach(program ${programs})
    set(own "")
    foreach(property COMPILE_DEFINITIONS COMPILE_OPTIONS INCLUDE_DIRECTORIES)
      get_target_property(value ${program} ${property})
      string(APPEND own "${value}|")
    endforeach()
    string(MD5 own "${own}")
    get_target_property(paths ${program} MORVA_TEST_SOURCES)
    foreach(path ${paths})
      set(key "${path}|${own}")
      get_property(users GLOBAL PROPERTY "MORVA_TEST_USERS ${key}")
      if(NOT users)
        list(APPEND keys ${key})
      endif()
      set_property(GLOBAL APPEND PROPERTY "MORVA_TEST_USERS ${key}" ${program})
    endforeach()
  endforeach()
  foreach(key ${keys})
    get_property(users GLOBAL PROPERTY "MORVA_TEST_USERS ${key}")
    string(REGEX REPLACE "\\|.*" "" path "${key}")
    list(LENGTH users count)
    if(count EQUAL 1)
      target_sources(${users} PRIVATE ${path})
      continue()
    endif()
    # One object library per source and flag set: tests/game/module/game_host_binding.cpp
    # becomes morva_test_objects.tests_game_module_game_host_binding.
    file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${path})
    string(REGEX REPLACE "\\.[^.]*$" "" name "${name}")
    string(REGEX REPLACE "[^A-Za-z0-9_]" "_" name "${name}")
    set(library morva_test_objects.${name})
    set(number 1)
    while(TARGET ${library})
      math(EXPR number "${number} + 1")
      set(library morva_test_objects.${name}.${number})
    endwhile()
    list(GET users 0 first)
    add_library(${library} OBJECT ${path})
    target_include_directories(${library} PRIVATE $<TARGET_PROPERTY:${first},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${library} PRIVATE $<TARGET_PROPERTY:${first},COMPILE_DEFINITIONS>)
    target_compile_options(${library} PRIVATE $<TARGET_PROPERTY:${first},COMPILE_OPTIONS>)
    foreach(user ${users})
      target_sources(${user} PRIVATE $<TARGET_OBJECTS:${library}>)
    endforeach()
    morva_test_takes_pch(${first} takes)
    if(takes)
      target_precompile_headers(${library} REUSE_FROM morva_test_pch_pic)
    endif()
  endforeach()
endfunction()

# A GoogleTest program: its cases are found by gtest_discover_tests and carry
# the program's name as their CTest label, so "ctest -L <name>" runs it alone.
# Pass DISPLAY to label the cases "display" as well (they need an X server), and SERIAL
# for cases that move the X server's one pointer or focus.
# COST ranks the cases for CTest before it has timed them (a clean build): the costliest
# start first, so that a long run does not start last and hold the end of the suite alone.
# Every case has a time limit, TIMEOUT seconds (MORVA_TEST_TIMEOUT unless given): a case
# that hangs fails with its name instead of holding the whole run.
# Cases without DISPLAY run with no DISPLAY at all, also where the run has one (a desktop,
# xvfb-run): whatever they call, a dialog can only take its headless path and never waits
# for a click.
# ENVIRONMENT takes "NAME=value" entries the cases see (paths of programs, plug-ins and
# folders of the checkout or the build, which stay out of the compile command lines so the
# compiler cache serves a checkout in another folder).
#
# Display cases start through tests/on_x_server, and where they run is settled when CTest
# reads the list of cases:
# - ./test starts a private X server for each test that may run at a time and names them
#   in MORVA_X_SERVERS; CTest hands each display case a server of its own (a resource
#   group), so display cases run side by side;
# - on one shared DISPLAY (a desktop, or ctest under xvfb-run) the cases never overlap: a
#   window read back while another test's window covers it gives undefined pixels (the
#   pixel ownership of X windows), so they take turns on one lock while tests without a
#   display run beside them, and SERIAL cases run while no other test does;
# - without either, each case starts an X server of its own for its run.
function(morva_test name)
  cmake_parse_arguments(T "DISPLAY;SERIAL" "TIMEOUT;COST" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${MORVA_TEST_TIMEOUT})
  endif()
  add_executable(${name} $<TARGET_OBJECTS:mvcore_alloc_ops>)
  morva_test_sources(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE morva_test_code ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    BUILD_RPATH "${MORVA_RUN_DIR}" ENABLE_EXPORTS ON)
  set(labels ${name})
  set(display_properties "")
  set(other_properties "")
  if(T_COST)
    string(APPEND other_properties " COST ${T_COST}")
  endif()
  if(NOT T_DISPLAY)
    set(other_properties " ENVIRONMENT_MODIFICATION DISPLAY=unset:")
  endif()
  if(T_DISPLAY)
    list(APPEND labels display)
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/tests/on_x_server)
    set(serial FALSE)
    if(T_SERIAL)
      set(serial TRUE)
    endif()
    set(display_properties "
  if(NOT \"\$ENV{MORVA_X_SERVERS}\" STREQUAL \"\")
    set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_GROUPS x_servers:1)
  elseif(NOT \"\$ENV{DISPLAY}\" STREQUAL \"\")
    set_tests_properties(\${${name}_TESTS} PROPERTIES RESOURCE_LOCK x_display RUN_SERIAL ${serial})
  endif()")
    # The software rasteriser draws on one thread: its worker threads, started and stopped
    # with render targets, now and then crashed the leak checker's scan of the threads at exit.
    list(APPEND T_ENVIRONMENT "LP_NUM_THREADS=0")
  endif()
  if(MORVA_SANITIZE)
    # The leak checker's thread scan reads the dynamic thread-local blocks it tracked; after
    # a plug-in or driver library is unloaded its stale entry can name a bogus range and the
    # scan crashes at exit ("Tracer caught signal 11"), now and then or, with some drivers,
    # every time. Those blocks are not tracked.
    list(APPEND T_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0")
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    DISCOVERY_TIMEOUT 60)
  # The discovery passes its PROPERTIES as one flat list, which would split a list value
  # (two labels, two variables) into separate words; the labels, the environment and the
  # display's terms are set on the found cases by a script CTest reads after their list.
  set(script "${CMAKE_CURRENT_BINARY_DIR}/${name}_properties.cmake")
  file(GENERATE OUTPUT ${script} CONTENT
"if(${name}_TESTS)
  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS [==[${labels}]==] ENVIRONMENT [==[${T_ENVIRONMENT}]==]
    TIMEOUT ${T_TIMEOUT}${other_properties})${display_properties}
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
endfunction()

# A Google Benchmark program in bench/.
function(morva_bench name)
  add_executable(${name} ${ARGN} $<TARGET_OBJECTS:mvcore_alloc_ops>)
  target_link_libraries(${name} PRIVATE morva_test_options benchmark::benchmark)
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench BUILD_RPATH "${MORVA_RUN_DIR}")
endfunction()

# A plug-in that only tests load: <tests>/lib/<name>.so beside the test programs, never
# in the run folder. Built like a real plug-in (engine options, no "lib" prefix).
function(morva_test_plugin name)
  cmake_parse_arguments(P "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  add_library(${name} MODULE ${P_SOURCES} $<TARGET_OBJECTS:mvcore_alloc_ops>)
  target_link_libraries(${name} PRIVATE morva_options ${P_LIBS})
  target_compile_options(${name} PRIVATE -O0)
  target_compile_definitions(${name} PRIVATE ${P_DEFINITIONS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/lib
    BUILD_RPATH "${MORVA_RUN_DIR}")
endfunction()
