# 64-bit little-endian POWER Linux with Debian's GCC cross compiler, run
# under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(KALU7_CROSS_TRIPLE powerpc64le-linux-gnu)
set(KALU7_CROSS_QEMU qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
