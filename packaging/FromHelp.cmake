# Writes dorvane-cli's manual page and its bash completion from what `dorvane-cli --help`
# prints, so that an option added to the program's table appears in both without anyone
# editing them. Run in script mode by the build:
#   cmake -DCLI=<dorvane-cli> -DMAN_TEMPLATE=<dorvane-cli.1.in> -DMAN_OUT=<dorvane-cli.1>
#         -DCOMPLETION_OUT=<dorvane-cli.bash> -P FromHelp.cmake

foreach(var CLI MAN_TEMPLATE MAN_OUT COMPLETION_OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "FromHelp.cmake: -D${var}=... is missing")
  endif()
endforeach()

function(run_cli out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${CLI} ${ARGN}
    OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "FromHelp.cmake: '${CLI} ${ARGN}' ended with ${status}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

run_cli(HELP --help)
run_cli(VERSION_LINE --version)
string(STRIP "${VERSION_LINE}" VERSION_LINE)

# Semicolons and square brackets would split or join the items of CMake's lists; control
# characters stand in for them until the text is written out.
string(ASCII 29 SEMICOLON)
string(ASCII 30 OPEN)
string(ASCII 31 CLOSE)
string(REPLACE ";" "${SEMICOLON}" HELP "${HELP}")
string(REPLACE "[" "${OPEN}" HELP "${HELP}")
string(REPLACE "]" "${CLOSE}" HELP "${HELP}")
string(REPLACE "\n" ";" LINES "${HELP}")

# QCommandLineParser's layout: "Usage: <program> <synopsis>", the description, "Options:" with
# one "  [-x, ]--name[ <VALUE>]  Text" line per option (the text wrapped onto lines indented
# further), then "Arguments:" with "  NAME  Text".
set(section head)
set(SYNOPSIS "")
set(DESCRIPTION "")
set(OPTION_NAMES "")
set(ARGUMENT_NAMES "")
set(current "")
foreach(line IN LISTS LINES)
  if(line MATCHES "^Usage: [^ ]+ (.*)$")
    set(SYNOPSIS "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "Options:")
    set(section options)
  elseif(line STREQUAL "Arguments:")
    set(section arguments)
  elseif(section STREQUAL "head")
    string(APPEND DESCRIPTION " ${line}")
  elseif(line MATCHES "^    +([^ ].*)$" AND NOT current STREQUAL "")
    string(APPEND TEXT_${current} " ${CMAKE_MATCH_1}")
  elseif(section STREQUAL "options" AND
         line MATCHES "^  (-([A-Za-z0-9]), )?--([a-z0-9][a-z0-9-]*)( <([^>]+)>)?( +(.*))?$")
    set(current "${CMAKE_MATCH_3}")
    list(APPEND OPTION_NAMES "${current}")
    set(SHORT_${current} "${CMAKE_MATCH_2}")
    set(VALUE_${current} "${CMAKE_MATCH_5}")
    set(TEXT_${current} "${CMAKE_MATCH_7}")
  elseif(section STREQUAL "arguments" AND line MATCHES "^  ([^ ]+)( +(.*))?$")
    set(current "arg_${CMAKE_MATCH_1}")
    list(APPEND ARGUMENT_NAMES "${CMAKE_MATCH_1}")
    set(TEXT_${current} "${CMAKE_MATCH_3}")
  elseif(line STREQUAL "")
    set(current "")
  else()
    message(FATAL_ERROR "FromHelp.cmake: cannot read this line of --help: '${line}'")
  endif()
endforeach()
if(OPTION_NAMES STREQUAL "" OR SYNOPSIS STREQUAL "")
  message(FATAL_ERROR "FromHelp.cmake: found no usage line or no options in --help")
endif()

# Text for roff: backslashes and minus signs escaped, nothing that a line could start a
# request with.
function(roff out text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "${SEMICOLON}" ";" text "${text}")
  string(REPLACE "${OPEN}" "[" text "${text}")
  string(REPLACE "${CLOSE}" "]" text "${text}")
  string(STRIP "${text}" text)
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

roff(DESCRIPTION "${DESCRIPTION}")
roff(VERSION "${VERSION_LINE}")
roff(synopsis "${SYNOPSIS}")
string(REGEX REPLACE "([A-Z][A-Z0-9_]+)" "\\\\fI\\1\\\\fR" synopsis "${synopsis}")
set(SYNOPSIS ".B dorvane\\-cli\n${synopsis}")

set(OPTIONS "")
foreach(name IN LISTS ARGUMENT_NAMES)
  roff(text "${TEXT_arg_${name}}")
  string(APPEND OPTIONS ".TP\n\\fI${name}\\fR\n${text}\n")
endforeach()
foreach(name IN LISTS OPTION_NAMES)
  roff(long "${name}")
  set(head "\\fB\\-\\-${long}\\fR")
  if(NOT SHORT_${name} STREQUAL "")
    set(head "\\fB\\-${SHORT_${name}}\\fR, ${head}")
  endif()
  if(NOT VALUE_${name} STREQUAL "")
    string(APPEND head " \\fI${VALUE_${name}}\\fR")
  endif()
  roff(text "${TEXT_${name}}")
  string(APPEND OPTIONS ".TP\n${head}\n${text}\n")
endforeach()
string(REGEX REPLACE "\n$" "" OPTIONS "${OPTIONS}")
configure_file(${MAN_TEMPLATE} ${MAN_OUT} @ONLY)

# The completion: every option; for an option whose text ends in a list of choices
# ("Capitalisation: initcaps, ..., keep.") those choices; for the other options with a value
# nothing; otherwise folders, the program's one argument.
set(ALL_OPTIONS "")
set(VALUE_CASES "")
set(FREE_VALUES "")
foreach(name IN LISTS OPTION_NAMES)
  string(APPEND ALL_OPTIONS " --${name}")
  if(NOT SHORT_${name} STREQUAL "")
    string(APPEND ALL_OPTIONS " -${SHORT_${name}}")
  endif()
  if(VALUE_${name} STREQUAL "")
    continue()
  endif()
  if(TEXT_${name} MATCHES ": ([a-z0-9][a-z0-9-]*(, [a-z0-9][a-z0-9-]*)+)\\.$")
    string(REPLACE ", " " " choices "${CMAKE_MATCH_1}")
    string(APPEND VALUE_CASES "    --${name}) words='${choices}' ;;\n")
  else()
    list(APPEND FREE_VALUES "--${name}")
  endif()
endforeach()
string(STRIP "${ALL_OPTIONS}" ALL_OPTIONS)
string(REPLACE ";" "|" FREE_VALUES "${FREE_VALUES}")
if(NOT FREE_VALUES STREQUAL "")
  string(APPEND VALUE_CASES "    ${FREE_VALUES}) return ;;\n")
endif()

file(WRITE ${COMPLETION_OUT} "# bash completion for dorvane-cli, written by the build from its --help.
_dorvane_cli() {
    local cur=\${COMP_WORDS[COMP_CWORD]} prev=
    (( COMP_CWORD > 0 )) && prev=\${COMP_WORDS[COMP_CWORD-1]}
    # bash splits --case=lower at the '=' into '--case' '=' 'lower'.
    if [[ \$cur == = ]]; then
        cur=
    elif [[ \$prev == = ]] && (( COMP_CWORD > 1 )); then
        prev=\${COMP_WORDS[COMP_CWORD-2]}
    else
        [[ \$cur == -* ]] && prev=
    fi
    local words=
    case \$prev in
${VALUE_CASES}    *)
        if [[ \$cur == -* ]]; then
            words='${ALL_OPTIONS}'
        else
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- \"\$cur\")
            return
        fi
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W \"\$words\" -- \"\$cur\")
}
complete -F _dorvane_cli dorvane-cli
")
