# What a cross build (scripts/cross) takes from a native build of the same
# sources: the tools that run during the build (the asset compiler, the cost
# derivation: they run on the build machine, and the derivation's DOS PC
# needs libx86emu, which is not built for every architecture), the DOS
# program (a cross compiler makes no 16-bit x86 code), its web page (which
# is WebAssembly, where it has one), and the native programs, whose
# pictures the emulated ones are compared with.
#
# The native build writes them into BUILD/host-tools.cmake: export() of
# the programs as imported targets named advert_native::NAME, and the
# folders of its DOS program and its web page. A cross build reads the
# file that -DADVERT_HOST_TOOLS names.
#
# A native build makes them itself, on an x86 machine only: the DOS
# program is compiled with g++ -m16, the derivation runs on libx86emu.
if(NOT CMAKE_CROSSCOMPILING
   AND NOT CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86)$")
  message(FATAL_ERROR "advert builds on an x86 machine (the DOS program needs g++ -m16, the cost "
                      "derivation libx86emu), not on ${CMAKE_HOST_SYSTEM_PROCESSOR}; an arm64 package "
                      "is cross-built on an amd64 Debian machine with scripts/cross arm64")
endif()
if(CMAKE_CROSSCOMPILING)
  if(NOT ADVERT_HOST_TOOLS OR NOT EXISTS "${ADVERT_HOST_TOOLS}")
    message(FATAL_ERROR "A cross build runs the tools of a native build of the same sources: "
                        "-DADVERT_HOST_TOOLS=NATIVE_BUILD/host-tools.cmake (scripts/cross makes both)")
  endif()
  include("${ADVERT_HOST_TOOLS}")
  if(NOT ADVERT_HOST_SOURCE_DIR STREQUAL CMAKE_SOURCE_DIR)
    message(FATAL_ERROR "${ADVERT_HOST_TOOLS} is the native build of ${ADVERT_HOST_SOURCE_DIR}, "
                        "not of ${CMAKE_SOURCE_DIR}")
  endif()
endif()

# Called by the native build once its programs are defined.
function(advert_export_host_tools)
  if(CMAKE_CROSSCOMPILING)
    return()
  endif()
  set(web_site "")
  if(ADVERT_WEB)
    set(web_site "${CMAKE_BINARY_DIR}/web/site")
  endif()
  export(TARGETS asset_compiler show_cost_derive advert advert-preview
    NAMESPACE advert_native:: FILE "${CMAKE_BINARY_DIR}/host-tool-targets.cmake")
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/host-tools.cmake" @ONLY CONTENT
"# What a cross build of @CMAKE_SOURCE_DIR@ takes from its native build
# (cmake/host_tools.cmake).
include(\"\${CMAKE_CURRENT_LIST_DIR}/host-tool-targets.cmake\")
set(ADVERT_HOST_SOURCE_DIR \"@CMAKE_SOURCE_DIR@\")
set(ADVERT_HOST_DOS_DIR \"@CMAKE_BINARY_DIR@/dos\")
set(ADVERT_HOST_WEB_SITE \"@web_site@\")
")
endfunction()
