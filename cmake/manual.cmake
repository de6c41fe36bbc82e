# The manual pages, written by hand in man/ with the project's version put
# in; tests/install checks that their options are those of --help.
foreach(page advert advert-preview)
  configure_file("${CMAKE_SOURCE_DIR}/man/${page}.1.in" "${CMAKE_BINARY_DIR}/man/${page}.1" @ONLY)
endforeach()
