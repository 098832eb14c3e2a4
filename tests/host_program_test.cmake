# Runs the host program as a user would. EMULATOR, when set, runs the
# program of a cross build (its output then has CR LF line ends, taken as LF
# here).
file(MAKE_DIRECTORY "${OUT}")
function(run expect_ok)
  execute_process(COMMAND ${EMULATOR} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" out "${out}")
  string(REPLACE "\r\n" "\n" err "${err}")
  message(STATUS "$ ${ARGN}\n${out}${err}(status ${rc})")
  if(expect_ok AND NOT rc EQUAL 0)
    message(FATAL_ERROR "expected success")
  elseif(NOT expect_ok AND rc EQUAL 0)
    message(FATAL_ERROR "expected failure")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

file(REMOVE "${OUT}/sample.png")
run(TRUE "${HOST}" --trace -o "${OUT}/sample.png")
if(NOT out MATCHES "result 0, 160 x 100, aspect 1.6, palette size 64, 64 palette entries, 100 rows")
  message(FATAL_ERROR "unexpected summary of the sample")
endif()
if(NOT out MATCHES "begin_image 2\n  set_dimensions 160 100\n  set_parameter 1 1.6\n  set_parameter 2 64\n  set_palette_entry 0 ")
  message(FATAL_ERROR "unexpected trace of the sample")
endif()
# The signature, then the header chunk: 160 x 100, 8 bits, colour type 3
# (palette), no interlacing.
file(READ "${OUT}/sample.png" png LIMIT 33 HEX)
if(NOT png MATCHES "^89504e470d0a1a0a0000000d49484452000000a0000000640803000000")
  message(FATAL_ERROR "sample.png is not a 160 x 100 palette PNG: ${png}")
endif()

run(FALSE "${HOST}" --module "${OUT}/no-such-module.p")
if(NOT err MATCHES "^kalu7_host: cannot load module [^\n]*\n$")
  message(FATAL_ERROR "a missing module must give one error line")
endif()

file(WRITE "${OUT}/not-really.gif" "this is not a GIF file")
run(FALSE "${HOST}" "${OUT}/not-really.gif")
if(NOT err MATCHES "^kalu7_host: [^\n]*not-really.gif: not loaded: not a GIF \\(the file does not start with \"GIF\"\\)\n$")
  message(FATAL_ERROR "a refused file must give one error line with its reason")
endif()
if(NOT out STREQUAL "")
  message(FATAL_ERROR "a refused file gets no summary")
endif()

# --json, read with jq as a user would: sizes of the sample and the reason of
# a refused file.
if(NOT JQ)
  message(FATAL_ERROR "jq is needed for this test (scripts/lib.sh installs it)")
endif()
run(FALSE "${HOST}" --json --module "${MODULE}" "${HOST_DIR}/sample.gif" "${OUT}/not-really.gif")
file(WRITE "${OUT}/out.json" "${out}")
execute_process(COMMAND "${JQ}" -r ".[0].width, .[0].height, .[0].screen.width, .[0].images, .[1].reason"
                INPUT_FILE "${OUT}/out.json" OUTPUT_VARIABLE fields RESULT_VARIABLE rc)
message(STATUS "jq: ${fields}")
if(NOT rc EQUAL 0 OR NOT fields STREQUAL "160\n100\n160\n3\nnot a GIF (the file does not start with \"GIF\")\n")
  message(FATAL_ERROR "jq cannot read the sizes and the reason from --json")
endif()

foreach(fake FAKE_NO_DESCRIPTOR FAKE_WRONG_HEADER)
  run(FALSE "${HOST}" --module "${${fake}}")
  if(NOT err MATCHES "^kalu7_host: module [^\n]*(has no _mod_descrip descriptor|wrong header words)\n$")
    message(FATAL_ERROR "a broken module must give one error line")
  endif()
endforeach()
