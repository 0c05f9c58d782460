# Precompiled headers shared by every target of one kind. GCC takes a precompiled header only when
# it was made with the same code-generation options (position-independent code for libraries,
# position-independent executables for programs), so there is one carrier target for static
# libraries and one for test programs; every other target of that kind reuses the carrier's
# header. The sets hold what the most sources include and costs the most to parse: the standard
# library everywhere, GoogleTest in the test programs. Heavier headers (nlohmann, gtkmm, WebKit)
# stay out: loading them into the many sources that never use them costs more than it saves.

set(nova_pch_std_headers
  <algorithm> <any> <atomic> <chrono> <condition_variable> <filesystem> <functional> <map>
  <memory> <mutex> <optional> <set> <string> <string_view> <unordered_map> <variant> <vector>)
set(nova_pch_test_headers ${nova_pch_std_headers} <gtest/gtest.h>)

option(NOVA_PRECOMPILED_HEADERS "Share precompiled headers between targets" ON)

# GCC refuses a precompiled header when a macro the standard headers test is defined on one side
# only: -pthread (_REENTRANT, from Threads::Threads) and GMime's _LARGEFILE64_SOURCE go to every
# source alike. This file is included before any target exists.
if(NOVA_PRECOMPILED_HEADERS)
  add_compile_options(-pthread)
  add_compile_definitions(_LARGEFILE64_SOURCE)
endif()

# The headers are C++: C sources (the generated resource bundle) compile without them.
function(nova_cxx_only out)
  set(list)
  foreach(h ${ARGN})
    list(APPEND list "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  set(${out} ${list} PARENT_SCOPE)
endfunction()

function(nova_pch_carriers)
  nova_cxx_only(std_headers ${nova_pch_std_headers})
  nova_cxx_only(test_headers ${nova_pch_test_headers})
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/pch/library_carrier.cpp CONTENT "// Carries the libraries' precompiled header.\n")
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/generated/pch/program_carrier.cpp CONTENT
    "// Carries the test programs' precompiled header.\nint main() { return 0; }\n")
  add_library(nova_pch_library STATIC ${PROJECT_BINARY_DIR}/generated/pch/library_carrier.cpp)
  target_precompile_headers(nova_pch_library PRIVATE ${std_headers})
  add_executable(nova_pch_tests ${PROJECT_BINARY_DIR}/generated/pch/program_carrier.cpp)
  target_link_libraries(nova_pch_tests PRIVATE GTest::gtest)
  target_precompile_headers(nova_pch_tests PRIVATE ${test_headers})
endfunction()

# Every target below `dir` that compiles C++ of its own.
function(nova_collect_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    nova_collect_targets(${sub} more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once every target exists: static libraries reuse the library header, the programs that
# link GoogleTest the test header. Other programs (nova, google-fake, benchmarks) have few
# sources and compile without one.
function(nova_precompile_all)
  if(NOT NOVA_PRECOMPILED_HEADERS)
    return()
  endif()
  nova_pch_carriers()
  nova_collect_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(t ${targets})
    if(t MATCHES "^nova_pch_")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_precompile_headers(${t} REUSE_FROM nova_pch_library)
    elseif(type STREQUAL "EXECUTABLE")
      get_target_property(libs ${t} LINK_LIBRARIES)
      if("GTest::gtest" IN_LIST libs)
        target_precompile_headers(${t} REUSE_FROM nova_pch_tests)
      endif()
    endif()
  endforeach()
endfunction()
