#!/bin/sh
# The strip of the packages (scripts/package.sh): also drops the compilers' version notes
# (.comment, .note), as Debian's own packages do.
exec strip --remove-section=.comment --remove-section=.note "$@"
