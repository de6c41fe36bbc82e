# The files that the build makes from others, each with its generator and
# its inputs, all in GENERATED_DIR (BUILD/generated). A generator that is a
# program of the build is named by $<TARGET_FILE:...>, so that it may as
# well be one brought in from another build.
#
#   logo_image.inc       the logo's table (advert_show)      asset_compiler, ADVERT_LOGO_TXT
#   rom_font_8x16.cpp    the 8x16 ROM font (advert_emu)      asset_compiler, ADVERT_FONT_TXT
#   show_cost_table.cpp  the show's cost table              show_cost_derive, ADVERT.COM
#                        (advert_show_pc, the web page)
#   dos_template.cpp     ADVERT.COM for --write-dos          embed_files.cmake, ADVERT.COM
#                        (advert_maker)
#   web_site.cpp         the web page for --write-web        embed_files.cmake, the web page
#                        (advert_maker)
#   web_sources.txt      the sources that web/build.sh compiles, one a line
#
# Each has a target that makes it, for the rooms whose targets use it.

set(ADVERT_DOS_DIR "${CMAKE_BINARY_DIR}/dos")

# A cross build runs the native build's generators (cmake/host_tools.cmake).
if(CMAKE_CROSSCOMPILING)
  set(ADVERT_ASSET_COMPILER advert_native::asset_compiler)
  set(ADVERT_COST_DERIVE advert_native::show_cost_derive)
else()
  set(ADVERT_ASSET_COMPILER asset_compiler)
  set(ADVERT_COST_DERIVE show_cost_derive)
endif()
set(ADVERT_WEB_DIR "${CMAKE_BINARY_DIR}/web")

add_custom_command(
  OUTPUT "${GENERATED_DIR}/logo_image.inc"
  COMMAND "$<TARGET_FILE:${ADVERT_ASSET_COMPILER}>" logo "${GENERATED_DIR}/logo_image.inc" "${ADVERT_LOGO_TXT}"
  DEPENDS ${ADVERT_ASSET_COMPILER} "${ADVERT_LOGO_TXT}"
  COMMENT "Drawing the logo from its text grid")
add_custom_command(
  OUTPUT "${GENERATED_DIR}/rom_font_8x16.cpp"
  COMMAND "$<TARGET_FILE:${ADVERT_ASSET_COMPILER}>" font "${GENERATED_DIR}/rom_font_8x16.cpp" ${ADVERT_FONT_TXT}
  DEPENDS ${ADVERT_ASSET_COMPILER} ${ADVERT_FONT_TXT}
  COMMENT "Drawing the 8x16 ROM font from its glyph files")
add_custom_target(advert_artwork
  DEPENDS "${GENERATED_DIR}/logo_image.inc" "${GENERATED_DIR}/rom_font_8x16.cpp")

# The show's cost table, derived from ADVERT.COM's counted runs on the
# counting PC (tools/cost_derivation/) whenever the build makes ADVERT.COM
# again.
add_custom_command(
  OUTPUT "${GENERATED_DIR}/show_cost_table.cpp"
  COMMAND "$<TARGET_FILE:${ADVERT_COST_DERIVE}>" "${ADVERT_DOS_DIR}/ADVERT.COM" "${ADVERT_DOS_DIR}/ADVERT.sym"
          "${GENERATED_DIR}/show_cost_table.cpp"
  DEPENDS ${ADVERT_COST_DERIVE} "${ADVERT_DOS_DIR}/ADVERT.COM" "${ADVERT_DOS_DIR}/ADVERT.sym"
  COMMENT "Deriving the show's cost table from ADVERT.COM's counted runs"
  VERBATIM)
add_custom_target(show_cost_table DEPENDS "${GENERATED_DIR}/show_cost_table.cpp")
add_dependencies(show_cost_table advert_dos)

# The advert program carries ADVERT.COM as the template that --write-dos
# fills, with the figures of its layout.
get_directory_property(ADVERT_DOS_HEAP_NEEDED DIRECTORY "${CMAKE_SOURCE_DIR}/dos"
  DEFINITION ADVERT_DOS_HEAP_NEEDED)
add_custom_command(
  OUTPUT "${GENERATED_DIR}/dos_template.cpp"
  COMMAND "${CMAKE_COMMAND}" "-DOUT=${GENERATED_DIR}/dos_template.cpp"
          "-DFILES=advert_com=${ADVERT_DOS_DIR}/ADVERT.COM"
          "-DVALUES=advert_com_heap_needed=${ADVERT_DOS_HEAP_NEEDED}"
          "-DSYMBOLS=${ADVERT_DOS_DIR}/ADVERT.sym"
          "-DSYMBOL_VALUES=advert_com_block_offset=__advert_file_offset;advert_com_block_place=__advert_block;advert_com_heap_capacity=__heap_capacity"
          -P "${CMAKE_SOURCE_DIR}/tools/embed_files.cmake"
  DEPENDS "${ADVERT_DOS_DIR}/ADVERT.COM" "${ADVERT_DOS_DIR}/ADVERT.sym" "${CMAKE_SOURCE_DIR}/tools/embed_files.cmake"
          "${CMAKE_SOURCE_DIR}/dos/nm_symbols.cmake"
  COMMENT "Embedding ADVERT.COM as the template of --write-dos"
  VERBATIM)
add_custom_target(dos_template DEPENDS "${GENERATED_DIR}/dos_template.cpp")
add_dependencies(dos_template advert_dos)

# The page that `advert --write-web` writes is the web page's folder,
# carried by the advert program. Without the web page (-DADVERT_WEB=OFF)
# the program carries none and --write-web says so.
set(web_embed_files "")
set(web_embed_depends "")
if(ADVERT_WEB)
  set(web_embed_files
    "web_html=${ADVERT_WEB_DIR}/site/advert.html;web_js=${ADVERT_WEB_DIR}/site/advert.js;web_wasm=${ADVERT_WEB_DIR}/site/advert.wasm")
  get_directory_property(web_embed_depends DIRECTORY "${CMAKE_SOURCE_DIR}/web"
    DEFINITION ADVERT_WEB_SITE_FILES)
endif()
add_custom_command(
  OUTPUT "${GENERATED_DIR}/web_site.cpp"
  COMMAND "${CMAKE_COMMAND}" "-DOUT=${GENERATED_DIR}/web_site.cpp" "-DFILES=${web_embed_files}"
          -DLIST=web_site -P "${CMAKE_SOURCE_DIR}/tools/embed_files.cmake"
  DEPENDS ${web_embed_depends} "${CMAKE_SOURCE_DIR}/tools/embed_files.cmake"
  COMMENT "Embedding the web page for advert --write-web"
  VERBATIM)
add_custom_target(web_embedded DEPENDS "${GENERATED_DIR}/web_site.cpp")
add_dependencies(web_embedded advert_artwork show_cost_table)
if(ADVERT_WEB)
  # The site's own target makes the folder first, so that its rule never
  # runs twice at once.
  add_dependencies(web_embedded web)
endif()

# What web/build.sh compiles (web/CMakeLists.txt lists it).
get_directory_property(web_sources DIRECTORY "${CMAKE_SOURCE_DIR}/web" DEFINITION ADVERT_WEB_SOURCES)
list(JOIN web_sources "\n" web_sources_text)
file(GENERATE OUTPUT "${GENERATED_DIR}/web_sources.txt" CONTENT "${web_sources_text}\n")
