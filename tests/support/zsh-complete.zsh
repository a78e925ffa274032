# zsh -f zsh-complete.zsh COMPLETION_DIR OUTPUT LINE: types LINE and a tab into an interactive zsh
# that loads the completion of COMPLETION_DIR, and writes to OUTPUT each match it offers, one
# a line, then "done".
zmodload zsh/zpty || exit 2
zpty shell zsh -f -i
zpty -w shell "PS1=''; fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w shell "bindkey '^I' complete-word"
# Each match added is also written out (those a caller collects for itself pass through).
zpty -w shell "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a found; builtin compadd -A found \"\$@\"; print -rl -- \$found >> ${(q)2}; builtin compadd \"\$@\"; }"
zpty -w shell "comppostfuncs=(finished); finished() { print -r -- done >> ${(q)2}; exit; }"
zpty -w shell "$3"$'\t'
# Until the shell ends (the caller bounds the wait).
while zpty -r shell line; do :; done
[[ -f $2 ]]
