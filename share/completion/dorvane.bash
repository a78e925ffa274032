# bash completion for dorvane
_dorvane() {
    local cur prev command subcommand word
    COMPREPLY=()
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}

    local commands="calendars list accounts sync help"
    local common="--source --settings --no-desktop-store --help --version"
    command=
    subcommand=
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        if [[ -z $command ]]; then
            case $word in
                calendars|list|accounts|sync|help) command=$word ;;
            esac
        elif [[ $command == accounts && -z $subcommand ]]; then
            case $word in
                add|list|remove) subcommand=$word ;;
            esac
        fi
    done

    case $prev in
        --source | --settings | --netrc | --ca-file)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --password-command)
            COMPREPLY=($(compgen -c -- "$cur")); return ;;
        --format)
            COMPREPLY=($(compgen -W "text html rtf styled-html markdown json jsonl" -- "$cur")); return ;;
        --weekdays)
            COMPREPLY=($(compgen -W "sun mon tue wed thu fri sat mon,tue,wed,thu,fri" -- "$cur"))
            return ;;
        --calendar | --from | --to | --months | --location | --search | --url | --user)
            return ;;
    esac

    local options=$common
    case $command in
        list)
            options+=" --calendar --from --to --months --weekdays --location --search --format" ;;
        accounts)
            if [[ $subcommand == add ]]; then
                options+=" --url --user --password-command --netrc --secret-service --ca-file"
            fi ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == accounts && -z $subcommand ]]; then
        COMPREPLY=($(compgen -W "add list remove" -- "$cur"))
    elif [[ -z $command ]]; then
        # A command, or calendar files and folders to open the window with.
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -W "$commands" -- "$cur") $(compgen -f -X '!*.ics' -- "$cur")
                   $(compgen -d -- "$cur"))
    fi
}
complete -F _dorvane dorvane
