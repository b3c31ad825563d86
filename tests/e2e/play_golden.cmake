# Plays one golden session and compares its trace with the golden bytes.
# Arguments: EMULATOR (may be empty), PLAYER, SESSION, GOLDEN, TRACE, ADDRESS,
# EXIT_CODE, and BUFFER (optional): the KiB of the trace's output buffer,
# with which the trace is compared only after the player has ended.
get_filename_component(trace_folder ${TRACE} DIRECTORY)
file(MAKE_DIRECTORY ${trace_folder})
file(REMOVE ${TRACE})
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")

# The player's output goes to a file, not a pipe: a Wine service that the
# player happens to start inherits its output and outlives it, and a pipe
# would then never end.
set(log ${TRACE}.log)
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_FILE ${log} ERROR_FILE ${log}.err)
  file(READ ${log} out)
  file(READ ${log}.err err)
  message("${out}${err}")
  set(result ${code} PARENT_SCOPE)
endfunction()

set(play ${emulator} ${PLAYER} --fixed-clock --ignore-win-ini --block-address ${ADDRESS}
    --trace ${TRACE})
if(BUFFER)
  list(APPEND play --set BUFFER=${BUFFER})
endif()
if(EXIT_CODE EQUAL 0 AND NOT BUFFER)
  run(${play} --expect ${GOLDEN} ${SESSION})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "qxplay ended with ${result}")
  endif()
else()
  run(${play} ${SESSION})
  if(NOT result EQUAL EXIT_CODE)
    message(FATAL_ERROR "qxplay ended with ${result}, not ${EXIT_CODE}")
  endif()
  run(${emulator} ${PLAYER} --compare ${GOLDEN} ${TRACE})
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the trace differs from the golden one")
  endif()
endif()
