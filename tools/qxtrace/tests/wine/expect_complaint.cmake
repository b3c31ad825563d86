# Runs the report program where it must complain, and checks its exit code,
# its standard error (line ends aside: Windows writes CR LF there) and
# whether it wrote a report. Arguments: EMULATOR (may be empty), PROGRAM,
# ARGS, OUTPUT (the file standard output goes to), CODE, ERROR, REPORT
# (ON or OFF; not checked when OUTPUT is a device).
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
separate_arguments(args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${emulator} ${PROGRAM} ${args}
  RESULT_VARIABLE code OUTPUT_FILE ${OUTPUT} ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" err "${err}")
if(NOT code STREQUAL CODE)
  message(FATAL_ERROR "the report program ended with ${code}, not ${CODE}: ${err}")
endif()
if(NOT err STREQUAL "${ERROR}\n")
  message(FATAL_ERROR "standard error was:\n${err}\nnot:\n${ERROR}\n")
endif()
if(NOT OUTPUT MATCHES "^/dev/")
  file(SIZE ${OUTPUT} size)
  if(REPORT AND size EQUAL 0)
    message(FATAL_ERROR "no report was written")
  elseif(NOT REPORT AND NOT size EQUAL 0)
    message(FATAL_ERROR "a report was written")
  endif()
endif()
