# The Windows release ZIP as a user gets it: made by CPack from the build
# tree, unpacked, its files exactly the promised ones, each matching its line
# in SHA256SUMS, the texts those of the sources; then, from the unpacked
# folder, the host program validates the module and loads the sample through
# it (under the emulator in a cross build).
#
# Expected -D variables: CPACK, BUILD_DIR, SOURCE_DIR (of the project),
# WORK_DIR; EMULATOR may be empty.
foreach(var CPACK BUILD_DIR SOURCE_DIR WORK_DIR)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "windows_zip_test.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/unpacked)

# Runs a command; stops the test with its output when its status is not 0.
# OUT names the variable that receives its standard output.
function(run out dir)
  execute_process(COMMAND ${ARGN} WORKING_DIRECTORY ${dir}
                  OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}) in ${dir}: ${cmd}\n${stdout}${stderr}")
  endif()
  set(${out} "${stdout}" PARENT_SCOPE)
endfunction()

# The package, into a folder of the test's own (-B), so that a user's
# package beside the build is left alone.
run(ignored ${WORK_DIR} ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package)
file(GLOB zips ${WORK_DIR}/package/*.zip)
list(LENGTH zips count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one ZIP from CPack, found: ${zips}")
endif()
run(ignored ${WORK_DIR}/unpacked ${CMAKE_COMMAND} -E tar xf ${zips})

# One folder, named as the ZIP, holding exactly these files.
get_filename_component(name ${zips} NAME_WLE)
file(GLOB top RELATIVE ${WORK_DIR}/unpacked ${WORK_DIR}/unpacked/*)
if(NOT top STREQUAL name)
  message(FATAL_ERROR "the ZIP should hold the one folder ${name}, it holds: ${top}")
endif()
set(dir ${WORK_DIR}/unpacked/${name})
file(GLOB files RELATIVE ${dir} ${dir}/*)
list(SORT files)
set(expected INSTALL.txt LICENSE.txt SHA256SUMS THIRD_PARTY_NOTICES.txt kalu7_gifload_64.p kalu7_host.exe sample.gif)
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "files in the ZIP: ${files}\nexpected: ${expected}")
endif()

# SHA256SUMS: one line per other file, in the form `sha256sum -c` reads.
file(STRINGS ${dir}/SHA256SUMS lines)
set(summed "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    message(FATAL_ERROR "SHA256SUMS: not a \"HASH  NAME\" line: ${line}")
  endif()
  set(file ${CMAKE_MATCH_2})
  set(want ${CMAKE_MATCH_1})
  file(SHA256 ${dir}/${file} got)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "SHA256SUMS: ${file} has the sum ${got}, the list says ${want}")
  endif()
  list(APPEND summed ${file})
endforeach()
list(SORT summed)
list(REMOVE_ITEM expected SHA256SUMS)
if(NOT summed STREQUAL expected)
  message(FATAL_ERROR "SHA256SUMS lists ${summed}\nexpected: ${expected}")
endif()

# The licence and the notices are the sources' texts, in Windows line ends.
foreach(pair "LICENSE;LICENSE.txt" "THIRD_PARTY_NOTICES.txt;THIRD_PARTY_NOTICES.txt")
  list(GET pair 0 source)
  list(GET pair 1 packed)
  # file(READ) drops carriage returns: the files are compared as written.
  file(READ ${SOURCE_DIR}/${source} want)
  string(REPLACE "\n" "\r\n" want "${want}")
  file(WRITE ${WORK_DIR}/${packed} "${want}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${packed} ${dir}/${packed} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${packed} in the ZIP is not ${source} with Windows line ends")
  endif()
endforeach()

# The commands the install text gives, run in the unpacked folder.
run(out ${dir} ${EMULATOR} ${dir}/kalu7_host.exe validate kalu7_gifload_64.p)
message(STATUS "validate, from the unpacked folder:\n${out}")
run(out ${dir} ${EMULATOR} ${dir}/kalu7_host.exe sample.gif -o sample.png)
message(STATUS "load, from the unpacked folder:\n${out}")
if(NOT out MATCHES "sample\\.gif: result 0, 160 x 100")
  message(FATAL_ERROR "the sample did not load through the packed module")
endif()
file(READ ${dir}/sample.png signature LIMIT 8 HEX)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "sample.png was not written as a PNG")
endif()
