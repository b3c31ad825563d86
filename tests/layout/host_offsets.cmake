# Finds the request block's offsets spelled as numbers outside the one
# header that names them for every program besides the module
# (standins/common/host_layout.h): in the stand-ins, the tests and the
# benchmarks every other file uses the names. The offsets are read from
# that header's BlockField list; those from the command code on (0x0FF) are
# looked for, in any case and with any leading zeros. Then checks the
# header's command and type codes against the module's own: each DBI code
# must be the code of the module's command of that name, and each host type
# code must have the name that the module gives the code (a second code of
# one type carries its number after the name, as Long22). Fails naming each
# place.
#
#   cmake -DROOT=<the source tree> -P host_offsets.cmake

set(header standins/common/host_layout.h)
file(READ ${ROOT}/${header} layout)
string(REGEX MATCH "namespace BlockField {[^}]*}" fields "${layout}")
string(REGEX MATCHALL "= 0x[0-9A-Fa-f]+" values "${fields}")
set(patterns)
foreach(value ${values})
  string(REGEX REPLACE "^= 0x0*" "" digits "${value}")
  if(digits STREQUAL "")
    continue()
  endif()
  math(EXPR number "0x${digits}")
  if(number LESS 255)
    continue()
  endif()
  # Either case of each hexadecimal letter.
  string(TOUPPER "${digits}" upper)
  string(REGEX REPLACE "([A-F])" "[\\1" spelled "${upper}")
  foreach(letter A B C D E F)
    string(TOLOWER ${letter} lower)
    string(REPLACE "[${letter}" "[${letter}${lower}]" spelled "${spelled}")
  endforeach()
  list(APPEND patterns "0[xX]0*${spelled}")
endforeach()
list(LENGTH patterns count)
if(count EQUAL 0)
  message(FATAL_ERROR "${header} names no offsets of the request block")
endif()
string(REPLACE ";" "|" pattern "${patterns}")
set(pattern "(^|[^0-9A-Za-z_])(${pattern})($|[^0-9A-Za-z_])")

file(GLOB_RECURSE files RELATIVE ${ROOT}
     ${ROOT}/standins/*.h ${ROOT}/standins/*.cpp ${ROOT}/standins/*.c
     ${ROOT}/tests/*.h ${ROOT}/tests/*.cpp ${ROOT}/tests/*.c
     ${ROOT}/bench/*.h ${ROOT}/bench/*.cpp ${ROOT}/bench/*.c)
list(REMOVE_ITEM files ${header})
set(problems)
foreach(file ${files})
  file(READ ${ROOT}/${file} content)
  if(NOT content MATCHES "${pattern}")
    continue()
  endif()
  # Line by line, for the report; a semicolon would split a line of the list.
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "${pattern}")
      string(STRIP "${line}" line)
      list(APPEND problems "${file}:${number}: ${line}")
    endif()
  endforeach()
endforeach()
if(problems)
  string(REPLACE ";" "\n  " report "${problems}")
  message(FATAL_ERROR "request block offsets spelled as numbers outside ${header}:\n  ${report}")
endif()
list(LENGTH files checked)
message(STATUS "none of ${checked} files spells one of the request block's ${count} offsets of ${header} as a number")

# The command codes, against the module's vocabulary rows.
set(rows_file src/vocabulary/dbi_command_rows.h)
set(type_names_file src/formatters/type_names.cpp)
file(READ ${ROOT}/${rows_file} rows)
file(READ ${ROOT}/${type_names_file} type_names)
string(REGEX MATCH "enum DbiCode : int32_t {[^}]*}" codes "${layout}")
string(REGEX MATCHALL "DBI_[A-Z0-9_]+ = [0-9]+" codes "${codes}")
set(mismatches)
foreach(entry ${codes})
  string(REGEX REPLACE " = .*" "" name "${entry}")
  string(REGEX REPLACE ".* = " "" code "${entry}")
  if(NOT rows MATCHES "DBI_COMMAND(_NAMED)?\\(${code}, ${name},")
    list(APPEND mismatches "command ${name} = ${code} is no row of ${rows_file}")
  endif()
endforeach()

# The type codes, against the module's type names (codes 1 on, in order).
string(REGEX MATCH "kTypeNames\\[\\] = {[^}]*}" names "${type_names}")
string(REGEX MATCHALL "\"[^\"]*\"" names "${names}")
string(REGEX MATCH "namespace HostType {[^}]*}" types "${layout}")
string(REGEX MATCHALL "[A-Za-z0-9]+ = [0-9]+" types "${types}")
foreach(entry ${types})
  string(REGEX REPLACE " = .*" "" name "${entry}")
  string(REGEX REPLACE ".* = " "" code "${entry}")
  string(TOUPPER "${name}" upper)
  string(REGEX REPLACE "${code}$" "" upper_without_code "${upper}")
  math(EXPR index "${code} - 1")
  list(LENGTH names named)
  set(module_name "(none)")
  if(index LESS named)
    list(GET names ${index} module_name)
    string(REPLACE "\"" "" module_name "${module_name}")
  endif()
  if(NOT module_name STREQUAL upper AND NOT module_name STREQUAL upper_without_code)
    list(APPEND mismatches "type ${name} = ${code} is ${module_name} in ${type_names_file}")
  endif()
endforeach()
list(LENGTH codes command_count)
list(LENGTH types type_count)
if(command_count EQUAL 0 OR type_count EQUAL 0)
  message(FATAL_ERROR "${header} names no command codes or no type codes")
endif()
if(mismatches)
  string(REPLACE ";" "\n  " report "${mismatches}")
  message(FATAL_ERROR "${header} disagrees with the module:\n  ${report}")
endif()
message(STATUS "the ${command_count} command codes and ${type_count} type codes of ${header} are the module's")
