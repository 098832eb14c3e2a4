# Shared by the Linux cross toolchain files beside it (aarch64-linux-gnu.cmake
# and the others), which set KALU7_CROSS_TRIPLE (the GNU triple of Debian's
# cross compiler), KALU7_CROSS_QEMU (the qemu-user program that runs the
# target's programs) and, for clang, KALU7_CROSS_CLANG, then include this
# file. Programs are linked statically, so that qemu-user runs them without
# the target's shared libraries: `qemu-aarch64 build/.../platform_bits`.
set(CMAKE_SYSTEM_NAME Linux)

if(KALU7_CROSS_CLANG)
  # clang finds the GCC cross toolchain's headers and libraries under
  # /usr/<triple> by itself; lld links for any target.
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${KALU7_CROSS_TRIPLE})
  set(CMAKE_CXX_COMPILER_TARGET ${KALU7_CROSS_TRIPLE})
  set(CMAKE_AR llvm-ar CACHE FILEPATH "")
  set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")
  set(KALU7_CROSS_LINK "-static -fuse-ld=lld")
else()
  set(CMAKE_C_COMPILER ${KALU7_CROSS_TRIPLE}-gcc)
  set(CMAKE_CXX_COMPILER ${KALU7_CROSS_TRIPLE}-g++)
  set(CMAKE_AR ${KALU7_CROSS_TRIPLE}-gcc-ar CACHE FILEPATH "")
  set(CMAKE_RANLIB ${KALU7_CROSS_TRIPLE}-gcc-ranlib CACHE FILEPATH "")
  set(KALU7_CROSS_LINK "-static")
endif()
set(CMAKE_NM ${KALU7_CROSS_TRIPLE}-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${KALU7_CROSS_TRIPLE}-objdump CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "${KALU7_CROSS_LINK}")

# Libraries and headers from the target's own tree, programs from the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/${KALU7_CROSS_TRIPLE} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${KALU7_CROSS_QEMU})
