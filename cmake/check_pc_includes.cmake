# Fails when a file of the emulated PC (common/pc) includes anything but its own headers
# ("pc/...") and headers of the C++ standard library: the PC must know no display, no
# program and no operating-system or display library.
#   cmake -DPC_DIR=<common/pc> -P check_pc_includes.cmake
file(GLOB sources "${PC_DIR}/*.h" "${PC_DIR}/*.cpp")
set(standard
  algorithm array atomic bit cassert cctype cerrno cfloat charconv chrono climits cmath compare concepts cstdarg
  cstddef cstdint cstdio cstdlib cstring deque functional initializer_list iterator limits map memory new numeric
  optional span stdexcept string string_view tuple type_traits utility variant vector)
set(faults "")
foreach(source ${sources})
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "#[ \t]*include[ \t]*\"(pc/[A-Za-z0-9_]+\\.h)\"")
      if(NOT EXISTS "${PC_DIR}/../${CMAKE_MATCH_1}")
        string(APPEND faults "\n  ${source}: ${line}")
      endif()
    elseif(line MATCHES "#[ \t]*include[ \t]*<([a-z_]+)>")
      list(FIND standard "${CMAKE_MATCH_1}" found)
      if(found EQUAL -1)
        string(APPEND faults "\n  ${source}: ${line}")
      endif()
    else()
      string(APPEND faults "\n  ${source}: ${line}")
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "common/pc includes from outside itself and the C++ standard library:${faults}")
endif()
