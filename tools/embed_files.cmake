# Writes a C++ source that holds files' bytes, for the advert program to
# carry what the build made (the DOS program's template, the web page).
#
#   cmake -DOUT=file.cpp -DFILES="name=path;..." [-DVALUES="name=number;..."]
#         [-DSYMBOLS=nm-listing -DSYMBOL_VALUES="name=symbol;..."]
#         [-DLIST=name] -P embed_files.cmake
#
# Each file becomes `const unsigned char name[]` and `const size_t
# name_size`; each value `const uint32_t name`, a symbol's value from an nm
# listing as well; with LIST, the files also
# form the table `const EmbeddedFile LIST[]` of their base names and bytes,
# with `LIST_count` entries. Everything lies in namespace maker::embedded
# (maker/embedded.h declares it).
set(body "// Made by the build (tools/embed_files.cmake); do not edit.\n")
string(APPEND body "#include \"maker/embedded.h\"\n\nnamespace maker::embedded {\n\n")
set(table "")
set(count 0)
foreach(entry ${FILES})
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_files: not name=path: ${entry}")
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(path "${CMAKE_MATCH_2}")
  file(READ "${path}" hex HEX)
  file(SIZE "${path}" size)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n" bytes "${bytes}")
  if(size EQUAL 0)
    set(bytes "0")
  endif()
  string(APPEND body "extern const unsigned char ${name}[] = {\n${bytes}\n};\n")
  string(APPEND body "extern const size_t ${name}_size = ${size};\n\n")
  get_filename_component(base "${path}" NAME)
  string(APPEND table "    {\"${base}\", ${name}, ${size}},\n")
  math(EXPR count "${count} + 1")
endforeach()
if(SYMBOLS)
  include("${CMAKE_CURRENT_LIST_DIR}/../dos/nm_symbols.cmake")
  read_nm_symbols("${SYMBOLS}" symbol_)
  foreach(entry ${SYMBOL_VALUES})
    string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${entry}")
    if(NOT DEFINED symbol_${CMAKE_MATCH_2})
      message(FATAL_ERROR "embed_files: ${SYMBOLS} has no symbol ${CMAKE_MATCH_2}")
    endif()
    list(APPEND VALUES "${CMAKE_MATCH_1}=${symbol_${CMAKE_MATCH_2}}")
  endforeach()
endif()
foreach(entry ${VALUES})
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=([0-9]+)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_files: not name=number: ${entry}")
  endif()
  string(APPEND body "extern const uint32_t ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2};\n")
endforeach()
if(LIST)
  if(count EQUAL 0)
    set(table "    {\"\", nullptr, 0},\n")
  endif()
  string(APPEND body "\nextern const EmbeddedFile ${LIST}[] = {\n${table}};\n")
  string(APPEND body "extern const size_t ${LIST}_count = ${count};\n")
endif()
string(APPEND body "\n}  // namespace maker::embedded\n")
file(WRITE "${OUT}.new" "${body}")
file(RENAME "${OUT}.new" "${OUT}")
