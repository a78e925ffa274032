# bash completion for dorvane
_dorvane() {
    local cur prev command word
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    local commands="calendars list help"
    local common="--source --settings --help --version"
    command=
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        case $word in
            calendars|list|help) command=$word; break ;;
        esac
    done

    case $prev in
        --source | --settings)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --format)
            COMPREPLY=($(compgen -W "text html rtf styled-html" -- "$cur")); return ;;
        --weekdays)
            COMPREPLY=($(compgen -W "sun mon tue wed thu fri sat mon,tue,wed,thu,fri" -- "$cur"))
            return ;;
        --calendar | --from | --to | --months | --location)
            return ;;
    esac

    local options=$common
    if [[ $command == list ]]; then
        options+=" --calendar --from --to --months --weekdays --location --format"
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ -z $command ]]; then
        # A command, or calendar files and folders to open the window with.
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -W "$commands" -- "$cur") $(compgen -f -X '!*.ics' -- "$cur")
                   $(compgen -d -- "$cur"))
    fi
}
complete -F _dorvane dorvane
