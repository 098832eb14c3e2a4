# 64-bit Arm Linux with Debian's GCC cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KALU7_CROSS_TRIPLE aarch64-linux-gnu)
set(KALU7_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
