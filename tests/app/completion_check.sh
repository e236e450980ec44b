#!/bin/bash
# tesselctl's bash completion as bash runs it: the commands, a subcommand, a command's options and
# an option's values, all made from tesselctl's --help.
#   completion_check.sh COMPLETION_FILE
set -euo pipefail
# shellcheck source=/dev/null
source "$1"
check() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _tesselctl || true  # compgen fails where nothing fits
  [ "${COMPREPLY[*]}" = "$want" ] || { echo "tesselctl ${*:2}: '${COMPREPLY[*]}', not '$want'"; exit 1; }
}
check "export" tesselctl ex
check "patients" tesselctl pa
check "--help --version" tesselctl --
check "add" tesselctl patients a
check "status send" tesselctl clinic ""
check "--identifier" tesselctl patients add --id
check "--birth-date" tesselctl patients add --identifier P1 --b
check "--format" tesselctl export --fo
check "csv" tesselctl export --format c
check "--history --help" tesselctl export --format csv --h
check "female" tesselctl patients add --gender f
check "--port --idle-seconds --help" tesselctl download ""
check "" tesselctl download --port 3 x
echo "ok"
