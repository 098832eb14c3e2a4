# 32-bit x86 Linux with Debian's GCC cross compiler, run under qemu-user.
# Float arithmetic on SSE2: the x87 unit would evaluate in extended
# precision, which the geometry library refuses to build with
# (FLT_EVAL_METHOD must be 0).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(KALU7_CROSS_TRIPLE i686-linux-gnu)
set(KALU7_CROSS_QEMU qemu-i386)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
