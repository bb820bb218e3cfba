# The layering check: cmake -DSOURCE_DIR=<checkout> [-DRANKS=<table>] -P tools/check_layering.cmake
#
# 1. No file of the headless core includes a GUI toolkit header: only src/ui/, src/runner/ and
#    src/main.cpp (and tests/ui/) may see GTK, GDK, GLib or gtkmm.
# 2. Includes run one way: every file under src/ belongs to a layer of the rank table
#    (tools/layers.txt), and a quoted include of a file in a higher layer fails, naming both folders,
#    unless the table allows that one file pair as a known back edge.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "check_layering: pass -DSOURCE_DIR=<checkout>")
endif()
if(NOT RANKS)
  set(RANKS ${SOURCE_DIR}/tools/layers.txt)
endif()

set(problems "")

# --- 1. GUI toolkit headers --------------------------------------------------------------------
file(GLOB_RECURSE gui_scan ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp)
foreach(f IN LISTS gui_scan)
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${f})
  if(rel MATCHES "^src/(ui|runner)/" OR rel STREQUAL "src/main.cpp" OR rel MATCHES "^tests/ui/"
     OR rel MATCHES "^tests/data/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](gtk|gdk|glib|gio|gtkmm|gdkmm|glibmm|giomm)[/.a-z-]*")
  # The PDF export's picture decoder is the one core file that may use the image library.
  if(rel STREQUAL "src/export/pdf/pdf_image.cpp")
    list(FILTER lines EXCLUDE REGEX "<gdk-pixbuf/gdk-pixbuf\\.h>")
  endif()
  if(lines)
    string(APPEND problems "GUI toolkit header included outside the GTK layer: ${rel}: ${lines}\n")
  endif()
endforeach()

# --- 2. The rank table -------------------------------------------------------------------------
file(STRINGS ${RANKS} table_lines)
set(entries "")
set(allowed "")
foreach(line IN LISTS table_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^allow[ \t]+([^ \t]+)[ \t]+([^ \t]+)$")
    list(APPEND allowed "${CMAKE_MATCH_1}>${CMAKE_MATCH_2}")
  elseif(line MATCHES "^([0-9]+)[ \t]+([^ \t]+)$")
    list(APPEND entries "${CMAKE_MATCH_2}")
    set(rank_of_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
  else()
    message(FATAL_ERROR "check_layering: cannot read this line of ${RANKS}: ${line}")
  endif()
endforeach()
# Longest entries first, so "services/fet_converter_service" wins over "services".
list(SORT entries ORDER DESCENDING)

# Sets <out> to the table entry a path under src/ belongs to, or "" when none does.
function(mv_layer_of path out)
  foreach(entry IN LISTS entries)
    string(LENGTH "${entry}" n)
    string(LENGTH "${path}" length)
    if(length LESS_EQUAL n)
      continue()
    endif()
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL entry)
      string(SUBSTRING "${path}" ${n} 1 next)
      if(next STREQUAL "/" OR next STREQUAL ".")
        set(${out} "${entry}" PARENT_SCOPE)
        return()
      endif()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE layer_scan RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
set(used_allowances "")
set(checked 0)
foreach(rel IN LISTS layer_scan)
  mv_layer_of("${rel}" from)
  if(from STREQUAL "")
    string(APPEND problems "src/${rel} belongs to no layer: give its folder a rank in ${RANKS}\n")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  set(from_rank ${rank_of_${from}})
  file(STRINGS ${SOURCE_DIR}/src/${rel} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" target "${line}")
    mv_layer_of("${target}" to)
    if(to STREQUAL "")
      continue()
    endif()
    set(to_rank ${rank_of_${to}})
    if(to_rank GREATER from_rank)
      if("${rel}>${target}" IN_LIST allowed)
        list(APPEND used_allowances "${rel}>${target}")
        continue()
      endif()
      string(APPEND problems
             "upward include: ${from} (rank ${from_rank}) must not include ${to} (rank ${to_rank}): "
             "src/${rel} includes \"${target}\"\n")
    endif()
  endforeach()
endforeach()

# An allowance that no longer matches an include is stale: the back edge is gone, so is its entry.
foreach(allowance IN LISTS allowed)
  if(NOT allowance IN_LIST used_allowances)
    string(REPLACE ">" " " shown "${allowance}")
    string(APPEND problems "stale allowance in ${RANKS} (no such upward include any more): allow ${shown}\n")
  endif()
endforeach()

if(problems)
  # Printed as is (a fatal message would wrap the lines), then the failure.
  message(NOTICE "${problems}")
  message(FATAL_ERROR "layering check failed")
endif()
list(LENGTH allowed allowance_count)
message(STATUS "layering ok: ${checked} files checked, ${allowance_count} known back edges left")
