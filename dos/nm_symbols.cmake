# read_nm_symbols(LISTING PREFIX): sets PREFIX<name> to the value of each
# defined symbol in an nm listing ("hex-value type name" a line), in the
# caller's scope.
function(read_nm_symbols listing prefix)
  file(STRINGS "${listing}" lines)
  foreach(line ${lines})
    if(line MATCHES "^([0-9a-fA-F]+) [A-Za-z] ([A-Za-z_][A-Za-z0-9_]*)$")
      math(EXPR value "0x${CMAKE_MATCH_1}")
      set(${prefix}${CMAKE_MATCH_2} ${value} PARENT_SCOPE)
    endif()
  endforeach()
endfunction()
