# SPDX-License-Identifier: GPL-3.0-or-later
# Writes dorvane-cli's manual page and its bash completion from what `dorvane-cli --help`
# prints, so that an option added to the program's table appears in both without anyone
# editing them. Run in script mode by the build:
#   cmake -DCLI=<dorvane-cli> -DMAN_TEMPLATE=<dorvane-cli.1.in> -DMAN_OUT=<dorvane-cli.1>
#         -DCOMPLETION_OUT=<dorvane-cli.bash> -DDATE=<release date> -P FromHelp.cmake

foreach(var CLI MAN_TEMPLATE MAN_OUT COMPLETION_OUT DATE)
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

# The layout of --help: "Usage: <program> <synopsis>", the description, then groups of
# options, each under a heading ("What to change:"), with one "  -x, --name[ <VALUE>]  Text"
# line per option (one or more names, "--[no-]name" for a switch and its opposite; the text
# wrapped onto lines indented further, or begun on the next line), and last "Arguments:" with
# "  NAME  Text". Option n is kept as NAMES_o<n> (a list such as "-h;--help"), VALUE_o<n>,
# TEXT_o<n> and GROUP_o<n>, the heading it stands under.
set(section head)
set(SYNOPSIS "")
set(DESCRIPTION "")
set(OPTION_NAMES "")
set(ARGUMENT_NAMES "")
set(GROUPS "")
set(group "")
set(current "")
set(count 0)
set(NAME "-[A-Za-z0-9-]+|--${OPEN}no-${CLOSE}[A-Za-z0-9-]+")
foreach(line IN LISTS LINES)
  if(line MATCHES "^Usage: [^ ]+ (.*)$")
    set(SYNOPSIS "${CMAKE_MATCH_1}")
  elseif(line STREQUAL "Arguments:")
    set(section arguments)
  elseif(line MATCHES "^([A-Z][A-Za-z ]*):$")
    set(section options)
    set(group "${CMAKE_MATCH_1}")
    list(APPEND GROUPS "${group}")
  elseif(section STREQUAL "head")
    string(APPEND DESCRIPTION " ${line}")
  elseif(line MATCHES "^    +([^ ].*)$" AND NOT current STREQUAL "")
    string(APPEND TEXT_${current} " ${CMAKE_MATCH_1}")
  elseif(section STREQUAL "options" AND
         line MATCHES "^  ((${NAME})(, (${NAME}))*)( <([^>]+)>)?( +(.*))?$")
    math(EXPR count "${count} + 1")
    set(current "o${count}")
    list(APPEND OPTION_NAMES "${current}")
    set(VALUE_${current} "${CMAKE_MATCH_6}")
    set(TEXT_${current} "${CMAKE_MATCH_8}")
    set(GROUP_${current} "${group}")
    string(REPLACE ", " ";" names "${CMAKE_MATCH_1}")
    set(NAMES_${current} "")
    foreach(name IN LISTS names)
      if(name MATCHES "^--${OPEN}no-${CLOSE}(.*)$")
        list(APPEND NAMES_${current} "--${CMAKE_MATCH_1}" "--no-${CMAKE_MATCH_1}")
      else()
        list(APPEND NAMES_${current} "${name}")
      endif()
    endforeach()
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

# The options under their headings as subsections; and "Default Config" as the options that
# give it: each value shown as "(default: VALUE)", each switch in the form it is on by default,
# "(default)" as the option itself.
set(OPTIONS "")
foreach(name IN LISTS ARGUMENT_NAMES)
  roff(text "${TEXT_arg_${name}}")
  string(APPEND OPTIONS ".TP\n\\fI${name}\\fR\n${text}\n")
endforeach()
set(DEFAULTS "")
foreach(heading IN LISTS GROUPS)
  roff(title "${heading}")
  string(APPEND OPTIONS ".SS ${title}\n")
  foreach(option IN LISTS OPTION_NAMES)
    if(NOT GROUP_${option} STREQUAL heading)
      continue()
    endif()
    set(head "")
    foreach(name IN LISTS NAMES_${option})
      roff(name "${name}")
      list(APPEND head "\\fB${name}\\fR")
    endforeach()
    string(REPLACE ";" ", " head "${head}")
    if(NOT VALUE_${option} STREQUAL "")
      string(APPEND head " \\fI${VALUE_${option}}\\fR")
    endif()
    roff(text "${TEXT_${option}}")
    string(APPEND OPTIONS ".TP\n${head}\n${text}\n")

    list(GET NAMES_${option} -1 last)
    list(LENGTH NAMES_${option} name_count)
    if(TEXT_${option} MATCHES "\\(default: ([^)]*)\\)")
      set(value "${CMAKE_MATCH_1}")
      if(VALUE_${option} STREQUAL "" AND name_count EQUAL 2)
        # A switch and its opposite: the one in force.
        list(GET NAMES_${option} 0 first)
        if(value STREQUAL "on")
          set(given "${first}")
        else()
          set(given "${last}")
        endif()
      else()
        set(given "${last} ${value}")
      endif()
    elseif(TEXT_${option} MATCHES "\\(default\\)")
      set(given "${last}")
    else()
      continue()
    endif()
    roff(given "${given}")
    string(APPEND DEFAULTS "${given}\n")
  endforeach()
endforeach()
string(REGEX REPLACE "\n$" "" OPTIONS "${OPTIONS}")
string(REGEX REPLACE "\n$" "" DEFAULTS "${DEFAULTS}")
configure_file(${MAN_TEMPLATE} ${MAN_OUT} @ONLY)

# The completion: every option; after an option with a value, the values the program names
# when given a wrong one ("--case: 'x' is not one of initcaps, ..."), or nothing when it names
# none (a number, a list of characters); otherwise folders, the program's one argument.
get_filename_component(empty_folder ${COMPLETION_OUT} DIRECTORY)
set(empty_folder ${empty_folder}/empty-folder-for-dry-runs)
file(MAKE_DIRECTORY ${empty_folder})
set(ALL_OPTIONS "")
set(VALUE_CASES "")
set(FREE_VALUES "")
foreach(option IN LISTS OPTION_NAMES)
  list(JOIN NAMES_${option} " " names)
  string(APPEND ALL_OPTIONS " ${names}")
  list(JOIN NAMES_${option} "|" pattern)
  if(VALUE_${option} STREQUAL "")
    continue()
  endif()
  list(GET NAMES_${option} -1 name)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 ${CLI} --dry-run ${name} no-such-value
            ${empty_folder}
    OUTPUT_QUIET ERROR_VARIABLE error)
  if(error MATCHES "is not one of ([A-Za-z0-9_.+-]+(, [A-Za-z0-9_.+-]+)*)\n")
    string(REPLACE ", " " " choices "${CMAKE_MATCH_1}")
    string(APPEND VALUE_CASES "    ${pattern}) words='${choices}' ;;\n")
  else()
    list(APPEND FREE_VALUES "${pattern}")
  endif()
endforeach()
file(REMOVE_RECURSE ${empty_folder})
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
