# The copyright file of share/doc/advert, in Debian's machine-readable
# format, made from LICENSE: its copyright line and its text.
file(READ "${CMAKE_SOURCE_DIR}/LICENSE" licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/LICENSE")
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(Permission .*[^\n])\n*$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence's text")
endif()
set(ADVERT_COPYRIGHT "${CMAKE_MATCH_1}")
# Each line of the text indented by one space, an empty line as " .".
string(REPLACE "\n\n" "\n.\n" ADVERT_LICENSE_TEXT "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " ADVERT_LICENSE_TEXT " ${ADVERT_LICENSE_TEXT}")
configure_file("${CMAKE_SOURCE_DIR}/package/copyright.in" "${CMAKE_BINARY_DIR}/package/copyright" @ONLY)
