#!/usr/bin/env bash
# The layer check catches an upward include in every folder of src/: in a copy of src/, each
# folder in turn gets a file with an include its layer may not see, and the check must fail
# naming that file. A folder this test does not know fails it, so a new folder gets a case.
# Usage: planted-includes.sh SRC_DIR CHECK_SCRIPT
set -euo pipefail
src=$(cd "$1" && pwd)
check=$2

copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$src" "$copy/src"
"$check" "$copy/src" >/dev/null 2>&1 || { echo "the layer check fails on src/ itself"; exit 1; }

# What each folder's files may not include, and so the include planted there. app/ holds the
# programs' main files: `dorvane` is the one planted in, and it must stay without Qt.
declare -A planted=(
  [platform]='"calendar/CalendarStore.h"'
  [calendar]='"output/OutputFormatter.h"'
  [calendar/ics]='"output/OutputFormatter.h"'
  [calendar/caldav]='"app/cli/CommandLine.h"'
  [calendar/desktop]='"output/DRVAttributedDetails.h"'
  [output]='"app/cli/CommandLine.h"'
  [app/cli]='<QString>'
  [qtbridge]='"mainwindow/MainWindow.h"'
  [mainwindow]='"preferences/PreferencesController.h"'
  [preferences]='"app/gui/Application.h"'
  [app/gui]='"app/windowMain.cpp"'
  [app]='<QString>'
)

failed=0
while IFS= read -r folder; do
  folder=${folder#./}
  if [[ -z "${planted[$folder]+set}" ]]; then
    echo "src/$folder has no planted include here: add one for its layer"
    failed=1
    continue
  fi
  file=$folder/PlantedUpwardInclude.cpp
  [[ $folder == app ]] && file=app/main.cpp
  cp "$copy/src/$file" "$copy/original" 2>/dev/null || : >"$copy/original"
  printf '#include %s\n' "${planted[$folder]}" >>"$copy/src/$file"
  output=$("$check" "$copy/src" 2>&1) && status=0 || status=$?
  if [[ $status == 0 || $output != *"$file:"* ]]; then
    echo "the layer check let $file include ${planted[$folder]} (status $status):"
    echo "$output"
    failed=1
  fi
  if [[ -s $copy/original || $folder == app ]]; then mv "$copy/original" "$copy/src/$file"; else rm "$copy/src/$file"; fi
done < <(cd "$copy/src" && find . -mindepth 1 -type d | sort)
# Outside calendar/ics/, only the iCalendar reader's public headers may be included.
printf '#include "calendar/ics/IcsScanner.h"\n' >"$copy/src/calendar/PlantedReaderInclude.cpp"
output=$("$check" "$copy/src" 2>&1) && status=0 || status=$?
if [[ $status == 0 || $output != *"calendar/PlantedReaderInclude.cpp:"* ]]; then
  echo "the layer check let calendar/ include the reader's own calendar/ics/IcsScanner.h (status $status):"
  echo "$output"
  failed=1
fi
rm "$copy/src/calendar/PlantedReaderInclude.cpp"
((failed == 0)) && echo "the layer check caught the include planted in each of ${#planted[@]} folders and the reader's own header included from outside it"
exit $failed
