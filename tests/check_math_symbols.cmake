# Checks that the geometry library ARCHIVE calls no transcendental function of
# the C library: its sines, cosines, arc tangents and arc cosines are its own,
# correctly rounded, so that every result is the same bits on every C runtime.
# Square root stays the C library's: IEEE makes it correctly rounded.
execute_process(COMMAND ${NM} -u "${ARCHIVE}" OUTPUT_VARIABLE undefined RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${ARCHIVE}")
endif()
string(REGEX MATCHALL "U [^\n]+" entries "${undefined}")
include(${CMAKE_CURRENT_LIST_DIR}/transcendental_names.cmake)
set(libm "")
foreach(e IN LISTS entries)
  string(REGEX REPLACE "^U +" "" name "${e}")
  if(name MATCHES "${KALU7_TRANSCENDENTAL_NAME}")
    list(APPEND libm "${name}")
  endif()
endforeach()
message(STATUS "undefined symbols: ${entries}")
if(libm)
  message(FATAL_ERROR "the geometry library calls the C library's transcendental functions: ${libm}")
endif()

# Nor does it call the C library's fma: the elementary functions' FMA path
# must use the processor's instruction (a call would mean the compiler did
# not inline the path's products into its FMA-enabled functions).
if(entries MATCHES "U +_*fma(\n|;|$)")
  message(FATAL_ERROR "the geometry library calls the C library's fma")
endif()
