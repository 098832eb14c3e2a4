# 64-bit RISC-V Linux with Debian's GCC cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(KALU7_CROSS_TRIPLE riscv64-linux-gnu)
set(KALU7_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
