# Run by CPack on the files it is about to put into the Debian package, to
# finish them as Debian's tools would: the programs without the compiler's
# notes (with the strip of the build's binutils, the target's in a cross
# build), the manual pages and the changelog compressed with gzip -9n (so that
# the package does not change with the clock), and the one lintian remark that
# does not apply overridden.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
find_program(gzip gzip REQUIRED)
set(strip "${CPACK_ADVERT_STRIP}")

file(GLOB programs "${root}/${CPACK_ADVERT_BINDIR}/*" "${root}/${CPACK_ADVERT_MODULEDIR}/*")
foreach(program ${programs})
  execute_process(COMMAND "${strip}" --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB pages "${root}/${CPACK_ADVERT_MANDIR}/man*/*")
foreach(page ${pages})
  execute_process(COMMAND "${gzip}" -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

set(changelog "${root}/${CPACK_ADVERT_DOCDIR}/changelog")
configure_file("${CPACK_ADVERT_CHANGELOG}" "${changelog}" COPYONLY)
execute_process(COMMAND "${gzip}" -9nf "${changelog}" COMMAND_ERROR_IS_FATAL ANY)

string(REGEX REPLACE "^/" "" prefix "${CPACK_PACKAGING_INSTALL_PREFIX}")
# (A package without the web page, -DADVERT_WEB=OFF, needs none.)
if(EXISTS "${root}/${CPACK_ADVERT_DATADIR}/advert/web/advert.html")
  file(WRITE "${root}/share/lintian/overrides/advert"
    "# advert.html is the show's web page, not documentation about it.\n"
    "advert: package-contains-documentation-outside-usr-share-doc "
    "[${prefix}/${CPACK_ADVERT_DATADIR}/advert/web/advert.html]\n")
endif()
