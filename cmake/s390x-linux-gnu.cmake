# IBM Z Linux (big-endian) with Debian's GCC cross compiler, run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(KALU7_CROSS_TRIPLE s390x-linux-gnu)
set(KALU7_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
