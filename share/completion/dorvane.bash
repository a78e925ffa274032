# bash completion for dorvane

# The options of the line that choose which accounts and calendars there are, for asking dorvane.
_dorvane_context() {
    local i word
    _dorvane_args=()
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --settings | --source) _dorvane_args+=("$word" "${COMP_WORDS[i+1]}") ;;
            --settings=* | --source=* | --no-desktop-store) _dorvane_args+=("$word") ;;
        esac
    done
}

# Completes the first column of `dorvane ARGS` (names with spaces quoted).
_dorvane_first_column() {
    local IFS=$'\n' name
    _dorvane_context
    COMPREPLY=()
    for name in $(compgen -W "$(command dorvane "$@" "${_dorvane_args[@]}" 2>/dev/null |
        cut -f1)" -- "$cur"); do
        COMPREPLY+=("$(printf '%q' "$name")")
    done
}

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
        --calendar)
            _dorvane_first_column calendars; return ;;
        --from | --to | --months | --location | --search | --url | --user)
            return ;;
    esac

    local options=$common
    case $command in
        list)
            options+=" --calendar --from --to --months --weekdays --location --search --format" ;;
        accounts)
            if [[ $subcommand == add ]]; then
                options+=" --url --user --password-command --netrc --secret-service --ca-file"
                options+=" --allow-http"
            fi ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == accounts && -z $subcommand ]]; then
        COMPREPLY=($(compgen -W "add list remove" -- "$cur"))
    elif [[ $command == sync || ($command == accounts && $subcommand == remove) ]]; then
        _dorvane_first_column accounts list
    elif [[ -z $command ]]; then
        # A command, or calendar files and folders to open the window with.
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -W "$commands" -- "$cur") $(compgen -f -X '!*.ics' -- "$cur")
                   $(compgen -d -- "$cur"))
    fi
}
complete -F _dorvane dorvane
