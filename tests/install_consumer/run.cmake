# Installs the geometry library into a fresh prefix, then builds and runs
# programs against that prefix alone:
#   1. a pure C project (C the only language enabled) through find_package;
#   2. a C and C++ project through find_package;
#   3. the C program compiled and linked by the C compiler with nothing but
#      what pkg-config says of kalu7_math.
#
# Expected -D variables: BUILD_DIR, SOURCE_DIR (of the consumer), WORK_DIR,
# CONFIG, GENERATOR, C_COMPILER, CXX_COMPILER, PKG_CONFIG, PUBLIC_HEADERS
# (the header names that must be installed, and no others), EXTRA_LINK_FLAGS
# (for every program) and TARGET_LINK_FLAGS (the build's own linker flags,
# for the program built without CMake), EXE_SUFFIX; these may be empty. A cross build also passes TOOLCHAIN_FILE and EMULATOR (the
# consumer is built with the same toolchain and run through the emulator);
# both may be empty.
foreach(var BUILD_DIR SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER PKG_CONFIG PUBLIC_HEADERS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "run.cmake needs -D${var}=...")
  endif()
endforeach()
# CONFIG is empty in a single-configuration build without CMAKE_BUILD_TYPE;
# the install step then must not name one, or it skips the exported target.
set(config_args "")
if(CONFIG)
  set(config_args --config ${CONFIG})
endif()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} ${config_args}
    --component kalu7_math --prefix ${prefix})

# The public headers, exactly: a private header of the library's sources
# must not be installed.
file(GLOB installed RELATIVE ${prefix}/include/kalu7/math ${prefix}/include/kalu7/math/*)
list(SORT installed)
set(expected ${PUBLIC_HEADERS})
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed headers: ${installed}\nexpected: ${expected}")
endif()

# The licence travels with the library.
if(NOT EXISTS ${prefix}/share/doc/kalu7_math/LICENSE)
  message(FATAL_ERROR "the licence was not installed (share/doc/kalu7_math/LICENSE)")
endif()

set(toolchain_args "")
if(TOOLCHAIN_FILE)
  set(toolchain_args "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()

# Configures, builds and runs the consumer project; `programs` are run.
function(consumer_project name cxx programs)
  set(build ${WORK_DIR}/${name})
  set(cxx_compiler_arg "")
  if(cxx)
    set(cxx_compiler_arg -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
  endif()
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR} ${toolchain_args}
      "-DCMAKE_BUILD_TYPE=${CONFIG}"
      -DCONSUMER_CXX=${cxx} -DCMAKE_C_COMPILER=${C_COMPILER} ${cxx_compiler_arg}
      -DCMAKE_PREFIX_PATH=${prefix}
      -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
      "-DCMAKE_EXE_LINKER_FLAGS=${EXTRA_LINK_FLAGS}")
  run(${CMAKE_COMMAND} --build ${build} ${config_args})
  foreach(p IN LISTS programs)
    find_program(exe_${name}_${p} NAMES ${p} ${p}.exe PATHS ${build} ${build}/${CONFIG}
                 NO_DEFAULT_PATH NO_CACHE REQUIRED)
    run(${EMULATOR} ${exe_${name}_${p}})
  endforeach()
endfunction()

consumer_project(c_only OFF "c_consumer")
consumer_project(c_and_cxx ON "c_consumer;consumer")

# pkg-config sees the prefix and nothing else: PKG_CONFIG_LIBDIR replaces
# the system's search path, which in a cross build would offer the build
# machine's packages. No sysroot is set: the scratch prefix is a real folder
# of the build machine, and the .pc file names it as it is.
file(GLOB_RECURSE pc_file ${prefix}/*/kalu7_math.pc)
if(NOT pc_file)
  message(FATAL_ERROR "kalu7_math.pc was not installed")
endif()
get_filename_component(pc_dir ${pc_file} DIRECTORY)
set(ENV{PKG_CONFIG_LIBDIR} ${pc_dir})
unset(ENV{PKG_CONFIG_PATH})
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
foreach(what cflags libs)
  execute_process(COMMAND ${PKG_CONFIG} --${what} kalu7_math
                  OUTPUT_VARIABLE pc_${what} OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config --${what} kalu7_math failed (${rc})")
  endif()
  message(STATUS "pkg-config --${what} kalu7_math: ${pc_${what}}")
  separate_arguments(pc_${what} UNIX_COMMAND "${pc_${what}}")
endforeach()
separate_arguments(extra_link UNIX_COMMAND "${EXTRA_LINK_FLAGS}")
separate_arguments(target_link UNIX_COMMAND "${TARGET_LINK_FLAGS}")
set(pc_exe ${WORK_DIR}/pkg_config/c_consumer${EXE_SUFFIX})
file(MAKE_DIRECTORY ${WORK_DIR}/pkg_config)
run(${C_COMPILER} -std=c99 -Wall -Wextra -Wpedantic -Werror -I${SOURCE_DIR}/decoy ${pc_cflags}
    ${SOURCE_DIR}/c_main.c -o ${pc_exe} ${pc_libs} ${target_link} ${extra_link})
run(${EMULATOR} ${pc_exe})
