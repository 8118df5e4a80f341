# Fails when a source includes from a folder that its own folder may not use. Each
# library is a folder (common/pc, display, render, ...) whose files include one another
# as "folder/file.h"; the table below lists, for every folder, the folders it may include
# besides itself, so that the layers stay as they are drawn: the emulated PC at the
# bottom including nothing but itself and the C++ standard library (it must know no
# display, no program, no operating-system or display library), the picture files above
# it, the displays, --render and films above those, the programs on top.
#   cmake -DSOURCE_DIR=<the project's root> [-DFOLDERS="pc;files"] -P check_includes.cmake
# FOLDERS checks only those folders (all of the table by default). The tests, the
# benchmarks and the fuzz targets may include any folder and are not checked.
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.22)
endif()

set(include_edges
  "pc:"
  "complex: pc"
  "plot: pc complex"
  "dialogue: pc complex"
  "files: pc"
  "keys: pc"
  "explore: pc plot"
  "version:"
  "modules: files"
  "display: pc plot files keys modules version explore"
  "render: pc complex plot files modules version"
  "film: pc complex files render modules version"
  "app: pc complex plot dialogue files display render film version explore"
  "biomorph: pc complex plot dialogue render app"
  "radiolar: pc complex plot dialogue render app"
  "web: pc complex plot dialogue files keys display explore biomorph radiolar app"  # app: the pace model
  "tools: pc")
# Folders of sources that are not layers of the programs.
set(include_free_folders tests bench fuzz)

# The C++ standard library headers the PC may use.
set(pc_standard_headers
  algorithm array atomic bit cassert cctype cerrno cfloat charconv chrono climits cmath compare concepts cstdarg
  cstddef cstdint cstdio cstdlib cstring deque functional initializer_list iterator limits map memory new numeric
  optional span stdexcept string string_view tuple type_traits utility variant vector)

# Where a folder of the table is: common/NAME or NAME at the root.
function(include_folder_path root name out)
  if(IS_DIRECTORY "${root}/common/${name}")
    set(${out} "${root}/common/${name}" PARENT_SCOPE)
  else()
    set(${out} "${root}/${name}" PARENT_SCOPE)
  endif()
endfunction()

function(check_includes root only)
  set(faults "")
  set(known ${include_free_folders})
  foreach(row ${include_edges})
    string(REGEX MATCH "^([a-z_]+):(.*)$" ignored "${row}")
    set(folder "${CMAKE_MATCH_1}")
    string(STRIP "${CMAKE_MATCH_2}" allowed)
    separate_arguments(allowed)
    list(JOIN allowed " " allowed_text)
    list(APPEND known ${folder})
    if(only AND NOT folder IN_LIST only)
      continue()
    endif()
    include_folder_path("${root}" ${folder} path)
    file(GLOB_RECURSE sources "${path}/*.h" "${path}/*.cpp" "${path}/*.c" "${path}/*.cc")
    foreach(source ${sources})
      file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
      foreach(line ${lines})
        if(line MATCHES "#[ \t]*include[ \t]*\"(([a-z_]+)/[A-Za-z0-9_/]+\\.h)\"")
          set(target "${CMAKE_MATCH_2}")
          set(header "${CMAKE_MATCH_1}")
          if(NOT target STREQUAL folder AND NOT target IN_LIST allowed)
            string(APPEND faults "\n  ${source}: ${line} (${folder} may include: ${folder} ${allowed_text})")
          elseif(folder STREQUAL "pc" AND NOT EXISTS "${path}/../${header}")
            string(APPEND faults "\n  ${source}: ${line} (no such header in common/pc)")
          endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([a-z_]+)>" AND folder STREQUAL "pc")
          if(NOT CMAKE_MATCH_1 IN_LIST pc_standard_headers)
            string(APPEND faults "\n  ${source}: ${line} (pc includes only itself and the C++ standard library)")
          endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<")
          # Outside the PC, system and library headers are the build's concern.
          if(folder STREQUAL "pc")
            string(APPEND faults "\n  ${source}: ${line} (pc includes only itself and the C++ standard library)")
          endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*[A-Z_]+[ \t]*$" AND NOT folder STREQUAL "pc")
          # A header named by the build (the web page's program): its folder is in the row.
        else()
          string(APPEND faults "\n  ${source}: ${line} (not a \"folder/file.h\" include)")
        endif()
      endforeach()
    endforeach()
  endforeach()
  # A new folder of sources gets a row of its own.
  if(NOT only)
    file(GLOB top_folders LIST_DIRECTORIES true "${root}/*" "${root}/common/*")
    foreach(candidate ${top_folders})
      get_filename_component(name "${candidate}" NAME)
      if(NOT IS_DIRECTORY "${candidate}" OR name MATCHES "^(build|\\.)" OR name STREQUAL "common" OR name IN_LIST known)
        continue()
      endif()
      file(GLOB_RECURSE stray "${candidate}/*.h" "${candidate}/*.cpp")
      if(stray)
        string(APPEND faults "\n  ${candidate}: a folder of sources with no row in cmake/check_includes.cmake")
      endif()
    endforeach()
  endif()
  if(faults)
    message(FATAL_ERROR "includes that cross the allowed folder-to-folder edges:${faults}")
  endif()
endfunction()

check_includes("${SOURCE_DIR}" "${FOLDERS}")
