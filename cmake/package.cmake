# The Debian package: cpack -G DEB in the build folder, or
# cmake --build BUILD --target package. The files are those of
# cmake --install with the prefix /usr, finished by cmake/deb_staging.cmake
# as Debian's policy asks.
set(ADVERT_DEB_MAINTAINER "the advert developers <advert@example.org>"
  CACHE STRING "The Maintainer of the Debian package: a name and an address")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME advert)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the advert developers")
set(CPACK_PACKAGE_CONTACT "${ADVERT_DEB_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's package is of its target (its toolchain file names it),
# not of the build machine, and its programs are stripped by the strip of
# the target's binutils.
if(ADVERT_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${ADVERT_DEB_ARCHITECTURE}")
endif()
set(CPACK_ADVERT_STRIP "${CMAKE_STRIP}")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dosbox)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"DOS VGA advertisement show for bulletin-board systems
A re-creation of an advertisement show of the early nineties: a group's logo
zooms in, seven board lines rise into place in a green gradient drawn with
the VGA's 8x16 font, and fireworks burst over the screen until a key is
pressed.

It runs on an emulated PC with a virtual clock, in a window, without one
(screenshots as indexed PNG files), or recorded to an animated GIF, an MP4
or a WebM video. The package also holds the show as a real DOS program
for DOSBox and as a static web page (WebAssembly).")

string(TIMESTAMP ADVERT_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${CMAKE_SOURCE_DIR}/package/changelog.in" "${CMAKE_BINARY_DIR}/package/changelog"
  @ONLY)
set(CPACK_ADVERT_CHANGELOG "${CMAKE_BINARY_DIR}/package/changelog")
set(CPACK_ADVERT_BINDIR "${CMAKE_INSTALL_BINDIR}")
set(CPACK_ADVERT_MODULEDIR "${ADVERT_MODULE_DIR}")
set(CPACK_ADVERT_DATADIR "${CMAKE_INSTALL_DATADIR}")
set(CPACK_ADVERT_MANDIR "${CMAKE_INSTALL_MANDIR}")
set(CPACK_ADVERT_DOCDIR "${CMAKE_INSTALL_DOCDIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/deb_staging.cmake")

include(CPack)
