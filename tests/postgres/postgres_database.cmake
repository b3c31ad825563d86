# The build tree's PostgreSQL cluster, for the test scripts.

# Sets the PG* variables that reach the cluster (and QX_PG_BIN, its programs)
# in the environment, as the script ENV_SCRIPT prints them.
function(postgres_environment env_script)
  execute_process(COMMAND bash ${env_script} OUTPUT_VARIABLE lines RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${env_script} ended with ${code}")
  endif()
  string(REPLACE "\n" ";" lines "${lines}")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Z_]+)=(.*)$")
      set(ENV{${CMAKE_MATCH_1}} "${CMAKE_MATCH_2}")
    endif()
  endforeach()
endfunction()

# Drops the database NAME, with any connection still on it, and makes it
# again, empty.
function(postgres_new_database name)
  execute_process(COMMAND $ENV{QX_PG_BIN}/psql -X -q -v ON_ERROR_STOP=1 -d postgres
      -c "DROP DATABASE IF EXISTS \"${name}\" WITH (FORCE)" -c "CREATE DATABASE \"${name}\""
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "database ${name} could not be made (is the cluster up? "
      "scripts/postgres-start.sh starts it):\n${out}")
  endif()
endfunction()
