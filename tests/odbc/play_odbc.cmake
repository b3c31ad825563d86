# Plays one session against a new SQLite database, through the module and
# then straight to the driver, and compares what the host got back.
# Arguments: EMULATOR (may be empty), PLAYER, SESSION, FOLDER (made afresh;
# the session's database files are named relative to it), ODBCSYSINI,
# ADDRESS, LOCALE (may be empty), and GOLDEN (the trace's exact bytes) or
# ONE_FAILURE (exactly one request fails, and its results line matches this
# regular expression). With POSTGRES_DATABASE the session's database is that
# one of the build tree's PostgreSQL cluster instead, made afresh before
# each play; POSTGRES_ENV is the script that says how to reach the cluster.
file(REMOVE_RECURSE ${FOLDER})
file(MAKE_DIRECTORY ${FOLDER})
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
set(ENV{ODBCSYSINI} ${ODBCSYSINI})
if(LOCALE)
  set(ENV{LC_ALL} ${LOCALE})
endif()

# The player's output goes to files, not pipes: a Wine service that it
# happens to start inherits its output and outlives it.
function(play name)
  execute_process(COMMAND ${emulator} ${PLAYER} ${ARGN}
    WORKING_DIRECTORY ${FOLDER} RESULT_VARIABLE code
    OUTPUT_FILE ${FOLDER}/${name}.out ERROR_FILE ${FOLDER}/${name}.err)
  file(READ ${FOLDER}/${name}.out out)
  file(READ ${FOLDER}/${name}.err err)
  message("${name}: ${out}${err}")
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "qxplay (${name}) ended with ${code}")
  endif()
endfunction()

if(POSTGRES_DATABASE)
  include(${CMAKE_CURRENT_LIST_DIR}/../postgres/postgres_database.cmake)
  postgres_environment(${POSTGRES_ENV})
endif()

function(remove_databases)
  if(POSTGRES_DATABASE)
    postgres_new_database(${POSTGRES_DATABASE})
    return()
  endif()
  file(GLOB databases ${FOLDER}/*.db)
  if(databases)
    file(REMOVE ${databases})
  endif()
endfunction()

set(common --fixed-clock --ignore-win-ini --block-address ${ADDRESS})
remove_databases()
set(expect)
if(GOLDEN)
  set(expect --expect ${GOLDEN})
endif()
play(traced ${common} --trace ${FOLDER}/traced.trace --results ${FOLDER}/traced.results
  ${expect} ${SESSION})
remove_databases()
play(untraced ${common} --untraced --results ${FOLDER}/untraced.results ${SESSION})
play(compare --compare ${FOLDER}/untraced.results ${FOLDER}/traced.results)

if(ONE_FAILURE)
  file(STRINGS ${FOLDER}/traced.results failed REGEX " rc=-")
  list(LENGTH failed count)
  if(NOT count EQUAL 1 OR NOT failed MATCHES "${ONE_FAILURE}")
    message(FATAL_ERROR "one request should fail (${ONE_FAILURE}); these failed:\n${failed}")
  endif()
endif()
