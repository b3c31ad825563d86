# Runs the report program on a trace and compares its output with the
# expected bytes. Arguments: EMULATOR (may be empty), PROGRAM, ARGS, TRACE,
# EXPECTED, OUTPUT.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
separate_arguments(args UNIX_COMMAND "${ARGS}")
# Output to a file, not a pipe: a Wine service started by the program would
# inherit a pipe and keep it open.
execute_process(COMMAND ${emulator} ${PROGRAM} ${args} ${TRACE}
  RESULT_VARIABLE code OUTPUT_FILE ${OUTPUT} ERROR_FILE ${OUTPUT}.err)
if(NOT code EQUAL 0)
  file(READ ${OUTPUT}.err err)
  message(FATAL_ERROR "the report program ended with ${code}: ${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED} ${OUTPUT} RESULT_VARIABLE differs)
if(differs)
  file(READ ${OUTPUT} actual LIMIT 2000)
  message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}; it begins:\n${actual}")
endif()
