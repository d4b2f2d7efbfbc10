# fish completion for vantorel-helper: its options, each of which stands alone.
complete -c vantorel-helper -f
set -l __vantorel_none "not __fish_seen_argument -l sync-once -l set-token -l status -l print-payload -l version -l help"
complete -c vantorel-helper -n $__vantorel_none -l sync-once -d 'Sync once and print the outcome'
complete -c vantorel-helper -n $__vantorel_none -l set-token -d 'Read the sync token from standard input and store it'
complete -c vantorel-helper -n $__vantorel_none -l status -d 'Show whether a sync could start, and the last sync'
complete -c vantorel-helper -n $__vantorel_none -l print-payload -d 'Print the document a sync would upload now'
complete -c vantorel-helper -n $__vantorel_none -l version -d 'Print the version'
complete -c vantorel-helper -n $__vantorel_none -l help -d 'Print the help'
