# 64-bit Arm Linux with clang and lld (the C library and C++ runtime of
# Debian's GCC cross toolchain), run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KALU7_CROSS_TRIPLE aarch64-linux-gnu)
set(KALU7_CROSS_QEMU qemu-aarch64)
set(KALU7_CROSS_CLANG ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
