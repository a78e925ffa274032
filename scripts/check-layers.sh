#!/usr/bin/env bash
# Checks the layers of src/ (docs/ARCHITECTURE.md): platform/ includes only platform/,
# calendar/ adds platform/, output/ adds calendar/; none of the three includes Qt or a folder
# above it (app/, mainwindow/, preferences/ and any other folder of src/), and only the
# time-and-locale piece and the date forms include ICU's date and zone services. Prints every
# include that breaks a rule and fails if there is one.
#
#   scripts/check-layers.sh [SRC_DIR]
set -euo pipefail
src=$(cd "${1:-$(dirname "$0")/../src}" && pwd)

declare -A rank=([platform]=0 [calendar]=1 [output]=2)
# The one dependency that crosses upwards, wanted by the behaviour: the event processor builds
# each entry's display line as it keeps the entry (the line's attributes, and the text made safe
# to show).
declare -A allowed=(["calendar/DRVEventProcessor.h output/DRVAttributedDetails.h"]=1
                    ["calendar/DRVEventProcessor.cpp output/Utf8.h"]=1)

# ICU's time and locale services are used by the time-and-locale piece and the date forms only;
# anyone may use ICU's header-only UTF-8/UTF-16 macros.
declare -A icu_users=([platform/TimeAndLocale]=1 [calendar/ZUBDateForms]=1)
declare -A icu_headers_only=([unicode/utf8.h]=1 [unicode/utf16.h]=1 [unicode/utf.h]=1
                             [unicode/umachine.h]=1)

broken=0
report() {
  echo "$1:$2: $3" >&2
  broken=1
}

for layer in platform calendar output; do
  [[ -d "$src/$layer" ]] || continue
  while IFS= read -r -d '' file; do
    relative=${file#"$src"/}
    while IFS=: read -r number line; do
      [[ $line =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\<\"]([^\>\"]+)[\>\"] ]] || continue
      target=${BASH_REMATCH[1]}
      top=${target%%/*}
      if [[ $target == *..* ]]; then
        report "$relative" "$number" "$layer/ includes $target by a path that leaves its folder"
      elif [[ $target == */* && -n "${rank[$top]+set}" ]]; then
        if ((rank[$top] > rank[$layer])) && [[ -z "${allowed["$relative $target"]+set}" ]]; then
          report "$relative" "$number" "$layer/ includes $target from the higher layer $top/"
        fi
      elif [[ $target == */* && -d "$src/$top" ]]; then
        report "$relative" "$number" "$layer/ includes $target from $top/, above the core"
      elif [[ $target =~ ^(Q[A-Za-z]|qt) ]]; then
        report "$relative" "$number" "$layer/ includes the Qt header $target"
      elif [[ $target == unicode/* && -z "${icu_headers_only[$target]+set}" &&
              -z "${icu_users[${relative%.*}]+set}" ]]; then
        report "$relative" "$number" "$target: ICU's time and locale services are used through platform/TimeAndLocale.h"
      fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
  done < <(find "$src/$layer" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' \) -print0)
done

if ((broken)); then
  echo "check-layers: the includes above break the layers of src/" >&2
  exit 1
fi
echo "check-layers: platform/, calendar/ and output/ keep to their layers"
