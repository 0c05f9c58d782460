# Unity batches: with NOVA_UNITY_BUILD, a target's C++ sources compile in batches of 32, each batch
# one generated file that includes its sources, so the headers they share are read and their
# inline code compiled once per batch instead of once per file. CMake's own unity build writes
# absolute paths into its batch files, which makes every batch of a clone in another folder miss
# the compiler cache; these batches include their sources by paths relative to the batch file, so
# two clones with the same build folder name share their cached objects.

# 32 rather than 16: the ThreadSanitizer build of the largest libraries took a sixth less CPU time,
# at about 1 GB for the largest batch's compile.
set(NOVA_UNITY_BATCH_SIZE 32 CACHE STRING "Sources per unity batch")

# Writes `content` into `file` unless it holds that already (an unchanged batch keeps its time
# stamp and so its object file).
function(nova_write_if_changed file content)
  if(EXISTS ${file})
    file(READ ${file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${file} "${content}")
endfunction()

# nova_unity_sources(<out> <target> <sources...>): the sources to give the target: the batches
# and what stays out of them (C sources, generated files), or the sources themselves without
# NOVA_UNITY_BUILD.
function(nova_unity_sources out target)
  if(NOT NOVA_UNITY_BUILD)
    set(${out} ${ARGN} PARENT_SCOPE)
    return()
  endif()
  set(batch_dir ${PROJECT_BINARY_DIR}/unity/${target})
  set(result)
  set(members)
  foreach(source ${ARGN})
    string(FIND "${source}" "${PROJECT_SOURCE_DIR}/" in_sources)
    string(FIND "${source}" "${PROJECT_BINARY_DIR}/" in_build)
    if(source MATCHES "\\.cpp$" AND in_sources EQUAL 0 AND NOT in_build EQUAL 0)
      list(APPEND members ${source})
    else()
      list(APPEND result ${source})
    endif()
  endforeach()
  list(LENGTH members count)
  set(first 0)
  set(index 0)
  while(first LESS count)
    list(SUBLIST members ${first} ${NOVA_UNITY_BATCH_SIZE} batch)
    list(LENGTH batch size)
    if(size EQUAL 1)
      list(APPEND result ${batch})
    else()
      set(content "// Generated: one compile for the sources below.\n")
      foreach(member ${batch})
        file(RELATIVE_PATH relative ${batch_dir} ${member})
        string(APPEND content "#include \"${relative}\"\n")
      endforeach()
      nova_write_if_changed(${batch_dir}/batch_${index}.cpp "${content}")
      list(APPEND result ${batch_dir}/batch_${index}.cpp)
    endif()
    math(EXPR first "${first} + ${NOVA_UNITY_BATCH_SIZE}")
    math(EXPR index "${index} + 1")
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
