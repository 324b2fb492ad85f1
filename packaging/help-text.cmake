# cmake -DPROGRAM=path -DOUT=file -P help-text.cmake
# Writes what PROGRAM --help prints to OUT; fails when the program fails.
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()
file(WRITE ${OUT} "${help}")
