# Checks one back-end library's include roots by preprocessing one-line files with exactly the
# include directories that library compiles with: what REACHABLE names must be found, and what
# UNREACHABLE names must not be. Each item is a header ("app/backend_state.h") or a folder
# ("app"), which stands for its first header by name.
# Run as: cmake -DCOMPILER=... -DINCLUDES=a|b|... -DSOURCE_DIR=... -DWORK_DIR=...
#               -DREACHABLE=x|y -DUNREACHABLE=z|w -P layer_includes.cmake

foreach(var COMPILER INCLUDES SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "layer_includes: ${var} is not set")
  endif()
endforeach()
string(REPLACE "|" ";" includes "${INCLUDES}")
string(REPLACE "|" ";" reachable "${REACHABLE}")
string(REPLACE "|" ";" unreachable "${UNREACHABLE}")
set(include_flags)
foreach(dir IN LISTS includes)
  list(APPEND include_flags "-I${dir}")
endforeach()
file(MAKE_DIRECTORY ${WORK_DIR})

# The header an item names: itself, or a folder's first header by name, as "folder/name.h".
function(item_header item out)
  if(item MATCHES "\\.h$")
    set(${out} ${item} PARENT_SCOPE)
    return()
  endif()
  set(folder ${item})
  file(GLOB headers RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/${folder}/*.h)
  list(SORT headers)
  list(LENGTH headers count)
  if(count EQUAL 0)
    message(FATAL_ERROR "layer_includes: no header in src/${folder}")
  endif()
  list(GET headers 0 header)
  set(${out} ${header} PARENT_SCOPE)
endfunction()

# Preprocesses `#include "<header>"`; sets <found> to TRUE or FALSE and <output> to what the
# compiler printed. Anything but success or a missing-file error is a fault of the check.
function(probe header found output)
  string(MAKE_C_IDENTIFIER ${header} name)
  set(source ${WORK_DIR}/${name}.cc)
  file(WRITE ${source} "#include \"${header}\"\n")
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -E ${include_flags} ${source} -o ${WORK_DIR}/${name}.i
    WORKING_DIRECTORY ${WORK_DIR}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out
    TIMEOUT 60)
  if(rc EQUAL 0)
    set(${found} TRUE PARENT_SCOPE)
  elseif(out MATCHES "${header}'?: No such file or directory" OR
         out MATCHES "'${header}' file not found")
    set(${found} FALSE PARENT_SCOPE)
  else()
    message(FATAL_ERROR "layer_includes: preprocessing ${header} failed otherwise:\n${out}")
  endif()
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

set(faults)
foreach(item IN LISTS reachable)
  item_header(${item} header)
  probe(${header} found out)
  if(NOT found)
    list(APPEND faults "\"${header}\" is not found, but should be:\n${out}")
  endif()
endforeach()
foreach(item IN LISTS unreachable)
  item_header(${item} header)
  probe(${header} found out)
  if(found)
    list(APPEND faults "\"${header}\" is found, but its folder is not one this library links")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "found: ${reachable}; not found: ${unreachable}")
