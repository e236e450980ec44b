# Writes tesselctl's bash completion from its own --help and each command's: the commands, their
# subcommands, each command's options, and the values an option takes where the help lists them
# ("--format xlsx|csv|fhir"). Elsewhere bash completes file names.
#   cmake -DTOOL=<program> -DCOMMANDS="download;clinic status" -DOUT=<file> -P BashCompletion.cmake

include(${CMAKE_CURRENT_LIST_DIR}/ProgramHelp.cmake)

# The long options of the Options part of a help text, "--help" among them.
function(options_of help out)
  string(FIND "${help}" "\nOptions:\n" at)
  string(SUBSTRING "${help}" ${at} -1 help)
  string(FIND "${help}" "\nArguments:\n" end)
  if(NOT end EQUAL -1)
    string(SUBSTRING "${help}" 0 ${end} help)
  endif()
  string(REGEX MATCHALL "\n  (-[a-z], )?--[a-z][a-z-]*" found "${help}")
  list(TRANSFORM found REPLACE "^\n  (-[a-z], )?" "")
  list(REMOVE_ITEM found --help-all)
  list(JOIN found " " joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

program_help(top ${TOOL})
options_of("${top}" top_options)
set(firsts "")
set(subcommands "")
set(cases "")
foreach(command IN LISTS COMMANDS)
  separate_arguments(words UNIX_COMMAND "${command}")
  list(GET words 0 first)
  list(APPEND firsts ${first})
  list(LENGTH words count)
  if(count GREATER 1)
    list(GET words 1 second)
    string(APPEND subcommands_${first} " ${second}")
    list(APPEND subcommands ${first})
  endif()
  program_help(help ${TOOL} ${words})
  options_of("${help}" options)
  string(APPEND cases "        \"${command}\") words=\"${options}\" ;;\n")
endforeach()
list(REMOVE_DUPLICATES firsts)
list(REMOVE_DUPLICATES subcommands)
list(JOIN firsts " " first_words)

set(with_subcommands "")
foreach(first IN LISTS subcommands)
  string(STRIP "${subcommands_${first}}" seconds)
  string(APPEND with_subcommands "      ${first}) seconds=\"${seconds}\" ;;\n")
endforeach()

# "--format xlsx|csv|fhir" in the commands' synopses: the values of --format.
string(REGEX MATCHALL "--[a-z][a-z-]* [a-z]+(\\|[a-z]+)+" valued "${top}")
list(REMOVE_DUPLICATES valued)
set(values "")
foreach(pair IN LISTS valued)
  string(REGEX MATCH "^(--[a-z-]+) (.*)$" pair "${pair}")
  string(REPLACE "|" " " choices "${CMAKE_MATCH_2}")
  string(APPEND values "    ${CMAKE_MATCH_1}) COMPREPLY=($(compgen -W \"${choices}\" -- \"$cur\")); return ;;\n")
endforeach()

file(WRITE ${OUT} "# bash completion for tesselctl, made by its build from its commands' --help.

_tesselctl() {
  local cur=\${COMP_WORDS[COMP_CWORD]} prev=\${COMP_WORDS[COMP_CWORD-1]}
  local command=\${COMP_WORDS[1]:-} key= words= seconds=
  case $prev in
${values}  esac
  if [ \"$COMP_CWORD\" -eq 1 ]; then
    words=\"${first_words} ${top_options}\"
  else
    case $command in
${with_subcommands}    esac
    key=$command
    if [ -n \"$seconds\" ]; then
      key=\"$command \${COMP_WORDS[2]:-}\"
      [ \"$COMP_CWORD\" -eq 2 ] && words=$seconds
    fi
    if [ -z \"$words\" ]; then
      case $key in
${cases}      esac
    fi
  fi
  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))
}
complete -o default -F _tesselctl tesselctl
")
