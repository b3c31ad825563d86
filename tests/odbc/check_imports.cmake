# Fails when DRIVER imports an ODBC function whose name ends in A.
# Arguments: OBJDUMP, DRIVER.
execute_process(COMMAND ${OBJDUMP} -p ${DRIVER} OUTPUT_VARIABLE imports RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DRIVER} ended with ${code}")
endif()
string(REGEX MATCHALL "[ \t]SQL[A-Za-z]+A[\r\n]" ansi "${imports}")
string(REGEX MATCHALL "[ \t]SQL[A-Za-z]+[\r\n]" all "${imports}")
if(NOT all)
  message(FATAL_ERROR "no ODBC import found in ${DRIVER}")
endif()
if(ansi)
  message(FATAL_ERROR "${DRIVER} imports ODBC functions that end in A:${ansi}")
endif()
