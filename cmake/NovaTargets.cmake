# Helpers that give every folder of src/ its static library and every folder of tests/ its
# test program, so that adding a source file needs no CMake edit.

# nova_library(<target> DEPENDS <libs...> [EXCLUDE <files...>])
# A static library from every .cpp below the calling folder but the excluded ones.
# Headers are included from src/.
function(nova_library target)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  nova_unity_sources(sources ${target} ${sources})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# nova_test(<target> LABELS <labels...> LIBS <libs...> [SANITIZE thread|address ...] [GUI] [KEYRING] [A11Y]
#           [SESSION_PER_CASE] [EDS] [SOURCES <files...>] [DEFINITIONS <defs...>] [NEEDS <targets...>]
#           [RESOURCE_LOCK <names...>])
# A GoogleTest program from every *_test.cpp of the calling folder (not its sub-folders) (or the given sources),
# its cases discovered as ctest tests one by one. GUI tests (and KEYRING tests, which get an unlocked Secret
# Service) run inside scripts/gui-session.sh: all cases of a program in one session and one
# process, one ctest test named after the program (each case still makes its own profile folders
# and loopback services); with SESSION_PER_CASE (cases that start Nova itself, or own the
# application's name on the session bus) each case runs in a session of its own. One case of a
# windowed program runs as `scripts/gui-session.sh -- <program> --gtest_filter=<case>`. A test that names
# a sanitizer is also built and run in that sanitizer's build; a sanitizer build defines no other.
# A11Y windowed tests get the accessibility bus in their session, to read their windows as a
# screen reader does. Tests that hold a RESOURCE_LOCK (a fixed port, say) never run at the same
# time as another test holding it. EDS tests run inside scripts/eds-session.sh (a private session
# bus with the desktop's contacts store, Evolution Data Server, running on it), all cases of a
# program in one session, one ctest test named after the program.
function(nova_test target)
  cmake_parse_arguments(ARG "GUI;KEYRING;A11Y;SESSION_PER_CASE;EDS" "" "LABELS;LIBS;SANITIZE;SOURCES;DEFINITIONS;NEEDS;RESOURCE_LOCK" ${ARGN})
  if(NOVA_SANITIZER AND NOT NOVA_SANITIZER IN_LIST ARG_SANITIZE)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  nova_unity_sources(sources ${target} ${sources})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} nova_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_NEEDS)
    add_dependencies(${target} ${ARG_NEEDS})
  endif()
  # Properties beside the labels, which are a list of their own.
  set(props)
  if(NOVA_SANITIZER STREQUAL "thread")
    # GLib's slice allocator hands blocks between threads under locks ThreadSanitizer cannot see
    # (boxed values such as Gdk::RGBA live in it); plain malloc it does see.
    list(APPEND props ENVIRONMENT "G_SLICE=always-malloc")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  if(ARG_GUI)
    # A windowed test (its X server, GTK, web processes) counts as two of ctest's jobs: ctest runs
    # twice as many tests as there are cores (most wait more than they compute), but no more
    # windowed ones at once than cores.
    list(APPEND props PROCESSORS 2)
  endif()
  if(ARG_EDS)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/eds-session.sh --)
    nova_program_test(${target} LABELS ${ARG_LABELS} PROPERTIES ${props})
    return()
  endif()
  if(ARG_GUI OR ARG_KEYRING)
    set(session ${PROJECT_SOURCE_DIR}/scripts/gui-session.sh)
    if(ARG_KEYRING)
      set(session ${session} --keyring)
    endif()
    if(ARG_A11Y)
      set(session ${session} --a11y)
    endif()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${session} --)
    if(NOT ARG_SESSION_PER_CASE)
      # Starting a session, a GTK program and its web processes costs more than most cases.
      nova_program_test(${target} LABELS ${ARG_LABELS} PROPERTIES ${props})
      return()
    endif()
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}" ${props})
  nova_sanitizer_dependency(${target})
endfunction()

# nova_program_test(<target> LABELS <labels...> PROPERTIES <properties...>)
# The whole program as one ctest test, run through its emulator (the session it needs).
function(nova_program_test target)
  cmake_parse_arguments(ARG "" "" "LABELS;PROPERTIES" ${ARGN})
  add_test(NAME ${target} COMMAND ${target} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_property(TEST ${target} PROPERTY LABELS ${ARG_LABELS})
  if(ARG_PROPERTIES)
    set_tests_properties(${target} PROPERTIES ${ARG_PROPERTIES})
  endif()
  nova_sanitizer_dependency(${target})
endfunction()

# A sanitizer build's test programs are what its nova_sanitizer_tests target builds.
function(nova_sanitizer_dependency target)
  if(NOVA_SANITIZER)
    add_dependencies(nova_sanitizer_tests ${target})
  endif()
endfunction()

# nova_bench(<target> LIBS <libs...>): a Google Benchmark program from the listed sources.
function(nova_bench target)
  cmake_parse_arguments(ARG "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark)
endfunction()

add_custom_target(nova_sanitizer_tests)

# nova_resource_bundle(<target> DIR <folder> XML <file> C_NAME <name> COMMENT <text>)
# Compiles the GResource bundle described by XML (its files read from DIR) into a C source of the
# target, registered by hand with <name>_register_resource(). The bundle is made again when the
# description or any file it names changes.
function(nova_resource_bundle target)
  cmake_parse_arguments(ARG "" "DIR;XML;C_NAME;COMMENT" "" ${ARGN})
  find_program(NOVA_GLIB_COMPILE_RESOURCES glib-compile-resources REQUIRED)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_XML})
  execute_process(
    COMMAND ${NOVA_GLIB_COMPILE_RESOURCES} --generate-dependencies --sourcedir=${ARG_DIR} ${ARG_XML}
    OUTPUT_VARIABLE files OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "\n" ";" files "${files}")
  set(source ${CMAKE_CURRENT_BINARY_DIR}/${ARG_C_NAME}.c)
  add_custom_command(
    OUTPUT ${source}
    COMMAND ${NOVA_GLIB_COMPILE_RESOURCES} --generate-source --manual-register --c-name=${ARG_C_NAME}
            --sourcedir=${ARG_DIR} --target=${source} ${ARG_XML}
    DEPENDS ${ARG_XML} ${files}
    COMMENT "${ARG_COMMENT}")
  target_sources(${target} PRIVATE ${source})
  set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()
