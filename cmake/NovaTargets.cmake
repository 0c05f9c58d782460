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
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PUBLIC ${ARG_DEPENDS})
endfunction()

# nova_test(<target> LABELS <labels...> LIBS <libs...> [SANITIZE thread|address ...] [GUI] [KEYRING]
#           [SOURCES <files...>] [DEFINITIONS <defs...>] [NEEDS <targets...>] [RESOURCE_LOCK <names...>])
# A GoogleTest program from every *_test.cpp of the calling folder (not its sub-folders) (or the given sources),
# its tests discovered one by one. GUI tests (and KEYRING tests, which get an unlocked Secret
# Service) run inside scripts/gui-session.sh. A test that names
# a sanitizer is also built and run in that sanitizer's build; a sanitizer build defines no other.
# Tests that hold a RESOURCE_LOCK (a fixed port, say) never run at the same time as another
# test holding it.
function(nova_test target)
  cmake_parse_arguments(ARG "GUI;KEYRING" "" "LABELS;LIBS;SANITIZE;SOURCES;DEFINITIONS;NEEDS;RESOURCE_LOCK" ${ARGN})
  if(NOVA_SANITIZER AND NOT NOVA_SANITIZER IN_LIST ARG_SANITIZE)
    return()
  endif()
  if(ARG_SOURCES)
    set(sources ${ARG_SOURCES})
  else()
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  endif()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} nova_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(ARG_DEFINITIONS)
    target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
  endif()
  if(ARG_NEEDS)
    add_dependencies(${target} ${ARG_NEEDS})
  endif()
  set(props LABELS "${ARG_LABELS}")
  if(NOVA_SANITIZER STREQUAL "thread")
    # GLib's slice allocator hands blocks between threads under locks ThreadSanitizer cannot see
    # (boxed values such as Gdk::RGBA live in it); plain malloc it does see.
    list(APPEND props ENVIRONMENT "G_SLICE=always-malloc")
  endif()
  if(ARG_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${ARG_RESOURCE_LOCK}")
  endif()
  if(ARG_GUI OR ARG_KEYRING)
    set(session ${PROJECT_SOURCE_DIR}/scripts/gui-session.sh)
    if(ARG_KEYRING)
      set(session ${session} --keyring)
    endif()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${session} --)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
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
