#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Dorvane needs.
# Quick when everything is already there: apt is only called for what is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config ccache
  # libraries
  qt6-base-dev libgl-dev libicu-dev libical-dev nlohmann-json3-dev libfontconfig-dev libcli11-dev
  libfreetype-dev
  # the window's translations: lupdate and lrelease
  qt6-l10n-tools
  # the desktop's calendar store (libecal), and a private session bus for its tests
  evolution-data-server libecal2.0-dev libedataserver1.2-dev dbus-daemon
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # CalDAV accounts: HTTP, WebDAV XML, the secret service; real servers (Radicale, xandikos)
  # and bcrypt logins in tests, and a web server for published calendars
  libcurl4-openssl-dev libxml2-dev libsecret-1-dev radicale python3-bcrypt apache2-utils
  xandikos nginx-light
  # the zsh completion's test
  zsh
  # checking the list's JSON against its schema and reading its Markdown back, in tests
  python3-jsonschema cmark-gfm
  # fonts the registered defaults name, and a plain fallback; a monospaced font whose PANOSE
  # says serif while it is none, for the font collections' test
  fonts-urw-base35 fonts-ebgaramond fonts-dejavu-core fonts-liberation2
  # running and checking the window without a display
  xvfb xauth xclip
  # checking the desktop files and the installed tree
  desktop-file-utils appstream strace
  # the .deb package (cpack reads library dependencies with dpkg-shlibdeps)
  dpkg-dev
  # the format check, and clang-tidy and its run-clang-tidy driver (scripts/tidy.sh)
  clang-format clang-tidy
  # clang with its libFuzzer and sanitizer runtimes: the clang and fuzz stages of scripts/test.sh
  # and the fuzzers (scripts/fuzz.sh)
  clang-14 libclang-rt-14-dev
  # the packages' check (scripts/package.sh)
  lintian
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
