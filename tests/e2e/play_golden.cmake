# Plays one golden session and compares its trace with the golden bytes.
# Arguments: EMULATOR (may be empty), PLAYER, SESSION, GOLDEN, TRACE, ADDRESS,
# EXIT_CODE.
get_filename_component(trace_folder ${TRACE} DIRECTORY)
file(MAKE_DIRECTORY ${trace_folder})
file(REMOVE ${TRACE})
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

set(play ${emulator} ${PLAYER} --fixed-clock --ignore-win-ini --block-address ${ADDRESS}
    --trace ${TRACE})
if(EXIT_CODE EQUAL 0)
  execute_process(COMMAND ${play} --expect ${GOLDEN} ${SESSION} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "qxplay ended with ${result}")
  endif()
else()
  execute_process(COMMAND ${play} ${SESSION} RESULT_VARIABLE result)
  if(NOT result EQUAL EXIT_CODE)
    message(FATAL_ERROR "qxplay ended with ${result}, not ${EXIT_CODE}")
  endif()
  execute_process(COMMAND ${emulator} ${PLAYER} --compare ${GOLDEN} ${TRACE} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the trace differs from the golden one")
  endif()
endif()
