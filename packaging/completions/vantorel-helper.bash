# bash completion for vantorel-helper: its options, each of which stands alone.
_vantorel_helper() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  # One option at most: after it, nothing more to offer.
  [ "$COMP_CWORD" -eq 1 ] || return 0
  COMPREPLY=($(compgen -W '--sync-once --set-token --status --print-payload --version --help' \
    -- "$cur"))
}
complete -F _vantorel_helper vantorel-helper
