# A cross build for arm64 (a Raspberry Pi's 64-bit Debian or Raspberry Pi
# OS) on a Debian build machine, with its multiarch packages: the
# compilers of crossbuild-essential-arm64, the libraries of the -dev:arm64
# packages in /usr/lib/aarch64-linux-gnu. scripts/cross arm64 uses it:
#   cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake \
#         -DADVERT_HOST_TOOLS=$PWD/build/host-tools.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config of the target")
# The build runs the build machine's programs and links the target's
# libraries.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The tests run their programs through the user-mode emulator; without it
# (-DADVERT_TESTS=OFF) the build makes no tests.
find_program(ADVERT_QEMU_AARCH64 qemu-aarch64-static)
if(ADVERT_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${ADVERT_QEMU_AARCH64}")
endif()
# Debian's name of the architecture, for the package.
set(ADVERT_DEB_ARCHITECTURE arm64)
