# WebAssembly (wasm32) with clang and Debian's WASI C library and libc++
# (packages wasi-libc, libc++-14-dev-wasm32, libclang-rt-14-dev-wasm32); the
# programs run under node (wasi-run.js). WebAssembly has one floating-point
# environment only: round to nearest, no flush-to-zero, no traps.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(KALU7_WASI_TRIPLE wasm32-wasi)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${KALU7_WASI_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${KALU7_WASI_TRIPLE})
# Debian installs the WASI headers and libraries under /usr/include/wasm32-wasi
# and /usr/lib/wasm32-wasi, where clang looks for a sysroot of /usr.
set(CMAKE_SYSROOT /usr)
set(CMAKE_AR llvm-ar CACHE FILEPATH "")
set(CMAKE_RANLIB llvm-ranlib CACHE FILEPATH "")
set(CMAKE_NM llvm-nm CACHE FILEPATH "")
# No exceptions in WASI's libc++ build.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR node --experimental-wasi-unstable-preview1 --no-warnings
    ${CMAKE_CURRENT_LIST_DIR}/wasi-run.js)
