# cmake --install BUILD --prefix P: the programs, the DOS program, the web
# page, the manual pages and the documentation, and nothing the tests or the
# benchmarks use.
include(GNUInstallDirs)
include("${CMAKE_CURRENT_LIST_DIR}/copyright.cmake")

# The installed programs get the hardening of Debian's own packages: checked
# string and memory calls in optimised builds, and a global offset table
# that is read-only once the program has started.
foreach(target advert_text advert_emu advert_show_pc advert_files advert_headless advert_picture advert_record
               advert_window_objects advert-window advert_video_objects advert-video advert_maker
               advert_logo_colours advert-logo
               advert_app advert advert-preview)
  target_compile_definitions(${target} PRIVATE $<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
endforeach()
target_link_options(advert PRIVATE LINKER:-z,relro,-z,now)
target_link_options(advert-preview PRIVATE LINKER:-z,relro,-z,now)
target_link_options(advert-window PRIVATE LINKER:-z,relro,-z,now)
target_link_options(advert-logo PRIVATE LINKER:-z,relro,-z,now)
target_link_options(advert-video PRIVATE LINKER:-z,relro,-z,now)

install(TARGETS advert advert-preview RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The modules (the window's, a logo's colours, the video encoder), where the program looks for
# them (their path from the program's folder is built in).
install(TARGETS advert-window advert-logo advert-video LIBRARY DESTINATION "${ADVERT_MODULE_DIR}")
install(FILES "${CMAKE_BINARY_DIR}/dos/ADVERT.COM" DESTINATION "${CMAKE_INSTALL_DATADIR}/advert")
if(ADVERT_WEB)
  install(FILES
      "${CMAKE_BINARY_DIR}/web/site/advert.html"
      "${CMAKE_BINARY_DIR}/web/site/advert.js"
      "${CMAKE_BINARY_DIR}/web/site/advert.wasm"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/advert/web")
endif()
install(FILES "${CMAKE_BINARY_DIR}/man/advert.1" "${CMAKE_BINARY_DIR}/man/advert-preview.1"
  DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES README.md "${CMAKE_BINARY_DIR}/package/copyright" DESTINATION "${CMAKE_INSTALL_DOCDIR}")
