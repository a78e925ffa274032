#!/usr/bin/env bash
# Checks the layers of src/ (docs/ARCHITECTURE.md). Every source file belongs to a layer by
# its folder, and includes only its own layer and those it builds on:
#
#   platform/                       nothing else
#   calendar/ (and its subfolders)  platform/; of the iCalendar reader (calendar/ics/) only
#                                   its public headers, from outside it
#   output/                         calendar/, platform/
#   app/cli/, app/ProgramIdentity   the core (the three above); the commands
#   qtbridge/                       the core; Qt conversions for the window code
#   mainwindow/                     the core, qtbridge/
#   preferences/                    the core, qtbridge/, mainwindow/
#   app/gui/                        all of the above
#   app/main.cpp                    the core and app/cli/ (the `dorvane` program, without Qt)
#   app/windowMain.cpp              everything (the window program)
#
# The core and the commands include no Qt; only the time-and-locale piece, the date forms and
# the text search include ICU's date, zone and collation services. A file in a folder that
# belongs to no layer fails the check too, so a new folder gets its place here. Prints every
# include that breaks a rule and fails if there is one.
#
#   scripts/check-layers.sh [SRC_DIR]
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../src}" && pwd)

# Sets `layer` to the layer of a path relative to src/ (a file, or an include of ours); empty
# when it has none.
layer_of() {
  case $1 in
    platform/*) layer=platform ;;
    calendar/*) layer=calendar ;;
    output/*) layer=output ;;
    app/cli/* | app/ProgramIdentity.*) layer=commands ;;
    qtbridge/*) layer=qtbridge ;;
    mainwindow/*) layer=mainwindow ;;
    preferences/*) layer=preferences ;;
    app/gui/*) layer=application ;;
    app/main.cpp) layer=command-program ;;
    app/windowMain.cpp) layer=window-program ;;
    *) layer="" ;;
  esac
}

core="platform calendar output"
declare -A sees=(
  [platform]="platform"
  [calendar]="platform calendar"
  [output]="$core"
  [commands]="$core commands"
  [qtbridge]="$core qtbridge"
  [mainwindow]="$core qtbridge mainwindow"
  [preferences]="$core qtbridge mainwindow preferences"
  [application]="$core commands qtbridge mainwindow preferences application"
  [command-program]="$core commands"
  [window-program]="$core commands qtbridge mainwindow preferences application window-program"
)
declare -A without_qt=([platform]=1 [calendar]=1 [output]=1 [commands]=1 [command-program]=1)

# The dependency that crosses upwards, wanted by the behaviour: the event processor builds each
# entry's display line as it keeps the entry (the line's attributes, and the text made safe to
# show).
declare -A allowed=(["calendar/DRVEventProcessor.h output/DRVAttributedDetails.h"]=1
                    ["calendar/DRVEventProcessor.cpp output/Utf8.h"]=1)

# The iCalendar reader's face: what code outside calendar/ics/ may include of it.
declare -A reader_public=([calendar/ics/IcsCalendarStore.h]=1 [calendar/ics/IcsCalendarFile.h]=1)

# ICU's time, locale and collation services are used by these pieces only; anyone may use ICU's
# header-only UTF-8/UTF-16 macros.
declare -A icu_users=([platform/TimeAndLocale]=1 [calendar/ZUBDateForms]=1
                      [platform/TextSearch]=1)
declare -A icu_headers_only=([unicode/utf8.h]=1 [unicode/utf16.h]=1 [unicode/utf.h]=1
                             [unicode/umachine.h]=1)

broken=0
report() {
  echo "$1:$2: $3" >&2
  broken=1
}

cd "$src"
while IFS= read -r -d '' file; do
  relative=${file#./}
  layer_of "$relative"
  if [[ -z $layer ]]; then
    report "$relative" 1 "belongs to no layer: give its folder a place in scripts/check-layers.sh"
  fi
done < <(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0)

while IFS=: read -r relative number line; do
  relative=${relative#./}
  layer_of "$relative"
  [[ -n $layer ]] || continue
  file_layer=$layer
  [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]([^\>\"]+)[\>\"] ]] || continue
  target=${BASH_REMATCH[1]}
  top=${target%%/*}
  if [[ $target == *..* ]]; then
    report "$relative" "$number" "includes $target by a path that leaves its folder"
  elif [[ $target == */* && -d "$src/$top" ]] || [[ $target == app/*.cpp ]]; then
    layer_of "$target"
    target_layer=$layer
    layer=$file_layer
    if [[ -z $target_layer ]]; then
      report "$relative" "$number" "includes $target, which belongs to no layer"
    elif [[ " ${sees[$layer]} " != *" $target_layer "* && -z "${allowed["$relative $target"]+set}" ]]; then
      report "$relative" "$number" "$layer (${relative%/*}/) includes $target from $target_layer, which it may not see"
    elif [[ $target == calendar/ics/* && $relative != calendar/ics/* && -z "${reader_public[$target]+set}" ]]; then
      report "$relative" "$number" "includes $target, which is the iCalendar reader's own: from outside calendar/ics/ include only ${!reader_public[*]}"
    fi
  elif [[ $target =~ ^(Q[A-Za-z]|qt) ]]; then
    if [[ -n "${without_qt[$layer]+set}" ]]; then
      report "$relative" "$number" "$layer (${relative%/*}/) includes the Qt header $target"
    fi
  elif [[ $target == unicode/* && -z "${icu_headers_only[$target]+set}" &&
          -z "${icu_users[${relative%.*}]+set}" ]]; then
    report "$relative" "$number" "$target: ICU's time and locale services are used through platform/TimeAndLocale.h"
  fi
done < <(grep -rnE --include='*.h' --include='*.hpp' --include='*.cpp' \
           '^[[:space:]]*#[[:space:]]*include' . || true)

for pair in "${!allowed[@]}"; do
  [[ -f $src/${pair%% *} ]] && grep -q "#include \"${pair#* }\"" "$src/${pair%% *}" ||
    echo "check-layers: the allowed include $pair is no longer made: remove it from the list" >&2
done

if ((broken)); then
  echo "check-layers: the includes above break the layers of src/" >&2
  exit 1
fi
echo "check-layers: every file of src/ keeps to its layer"
