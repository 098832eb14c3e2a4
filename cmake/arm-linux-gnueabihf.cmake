# 32-bit Arm Linux, hard-float ABI (VFP), with Debian's GCC cross compiler,
# run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KALU7_CROSS_TRIPLE arm-linux-gnueabihf)
set(KALU7_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
