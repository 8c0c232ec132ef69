#!/usr/bin/env bash
# package_files_test.sh CHECK ARGS...: checks one of the files that go into
# the Debian package beside the programs.
#
#   man PROGRAM PAGE       PAGE describes under OPTIONS exactly the options
#                          that `PROGRAM --help` lists (long names and short
#                          letters), and groff renders it without a warning
#   desktop ENTRY          desktop-file-validate has nothing to say about
#                          ENTRY, not even a hint (exit 77, skipped, without
#                          desktop-file-validate)
#   metainfo FILE DESKTOP VERSION
#                          the AppStream metadata FILE is named after its ID,
#                          which is the name of the desktop entry DESKTOP (its
#                          launchable too), its latest release is VERSION, and
#                          `appstreamcli validate` finds nothing wrong, not
#                          even a warning (exit 77, skipped, without
#                          appstreamcli)
#   copyright FILE LICENSE the Debian copyright file FILE is machine-readable
#                          (DEP-5) and puts all files under the Expat (MIT)
#                          licence, in the words of LICENSE
#   changelog FILE VERSION the latest entry of the Debian change log FILE is
#                          for VERSION, and dpkg-parsechangelog reads it
#   contents DEB           the package DEB holds every file it must and
#                          nothing else (nothing of the tests or benchmarks)
#   cpack CPACK BUILD VERSION
#                          CPACK makes the package of the build folder BUILD:
#                          tessarin_VERSION_ARCH.deb, with the dependencies
#                          its programs need and the contents above
set -uo pipefail

fail() {
  printf '%s\n' "$@" >&2
  exit 1
}

# Option names in tags such as "-w, --white=FILE" on standard input, one a
# line: "-w" and "--white".
option_names() {
  tr ',' '\n' | sed -E 's/^ +//; s/[= [].*//' | grep -E '^(-[A-Za-z0-9]|--[A-Za-z0-9][A-Za-z0-9-]*)$' | sort -u
}

check_man() {
  local program=$1 page=$2 help_options man_options
  # Tags start the lines of the "Options:" block, indented a little; their
  # descriptions go on further in.
  help_options=$(LC_ALL=C.UTF-8 "$program" --help | awk '/^Options:/ { on = 1; next } on && /^$/ { exit } on' |
    grep -E '^ {1,8}-' | sed -E 's/^ +//; s/  .*//' | option_names)
  # Tags are the lines after .TP in the OPTIONS section, roff escapes aside.
  man_options=$(awk '/^\.SH/ { on = ($2 == "OPTIONS") } on && prev == ".TP" { print } { prev = $0 }' "$page" |
    sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/^\.[A-Z]+ //; s/"//g' | option_names)
  [ -n "$help_options" ] || fail "found no options in '$program --help'"
  local only_help only_man
  only_help=$(comm -23 <(echo "$help_options") <(echo "$man_options"))
  only_man=$(comm -13 <(echo "$help_options") <(echo "$man_options"))
  [ -z "$only_help" ] && [ -z "$only_man" ] ||
    fail "'$program --help' lists options that $page does not describe:" "${only_help:-(none)}" \
      "$page describes options that '$program --help' does not list:" "${only_man:-(none)}"
  if command -v groff >/dev/null; then
    local warnings
    warnings=$(LC_ALL=C.UTF-8 groff -k -man -ww -z -Tutf8 "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff warns about $page:" "$warnings"
  fi
  echo "$page describes the options of $(basename "$program"): $(echo $help_options)"
}

check_desktop() {
  if ! command -v desktop-file-validate >/dev/null; then
    echo "skipped: desktop-file-validate is not installed (Debian: desktop-file-utils)"
    exit 77
  fi
  local output
  output=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate refuses $1:" "$output"
  [ -z "$output" ] || fail "desktop-file-validate has remarks on $1:" "$output"
  echo "$1 is valid"
}

# The text of the first element NAME of the XML file FILE, attributes aside.
xml_element() {
  sed -n -E "s|.*<$1( [^>]*)?>([^<]*)</$1>.*|\\2|p" "$2" | head -n 1
}

check_metainfo() {
  local file=$1 desktop=$2 version=$3 id
  id=$(xml_element id "$file")
  [ "$(basename "$file")" = "$id.metainfo.xml" ] || fail "$file is not named after its ID '$id'"
  [ "$(basename "$desktop")" = "$id.desktop" ] ||
    fail "the ID '$id' of $file is not the name of the desktop entry $(basename "$desktop")"
  [ "$(xml_element launchable "$file")" = "$(basename "$desktop")" ] ||
    fail "$file launches '$(xml_element launchable "$file")', not $(basename "$desktop")"
  local release
  release=$(grep -o -m 1 '<release version="[^"]*"' "$file" | cut -d '"' -f 2)
  [ "$release" = "$version" ] ||
    fail "the latest release in $file is '$release', but the version is $version: add a release for it"
  if ! command -v appstreamcli >/dev/null; then
    echo "skipped: appstreamcli is not installed (Debian: appstream)"
    exit 77
  fi
  local output
  output=$(appstreamcli validate --no-net --pedantic "$file" 2>&1) ||
    fail "appstreamcli refuses $file:" "$output"
  # Notes ("I:") on the maker's address being http, not https, are the
  # address's, not the file's.
  ! grep -qE '^[EW]: ' <<<"$output" || fail "appstreamcli warns about $file:" "$output"
  echo "$file ($id, release $version) is valid"
}

check_copyright() {
  local file=$1 licence=$2
  head -n 1 "$file" | grep -q '^Format: [a-z]*://[^ ]*/copyright-format/1\.0/$' ||
    fail "$file is not in the machine-readable form (DEP-5)"
  grep -qx 'Files: \*' "$file" && [ "$(grep -c '^License: ' "$file")" -eq 1 ] &&
    grep -qx 'License: Expat' "$file" || fail "$file does not put all files under License: Expat"
  # The licence text: the paragraphs after "License:", indented by one, with
  # "." for an empty line; in LICENSE from "Permission" on.
  diff <(sed -n '/^License: Expat$/,/^[^ ]/{/^ /p}' "$file" | sed -E 's/^ //; s/^\.$//') \
    <(sed -n '/^Permission/,$p' "$licence") ||
    fail "the licence text of $file is not that of $licence"
  echo "$file puts all files under the Expat licence of $licence"
}

check_changelog() {
  local file=$1 version=$2 first
  first=$(head -n 1 "$file")
  [[ $first == "tessarin ($version) "* ]] ||
    fail "the latest entry of $file is '$first', but the version is $version: add an entry for it"
  if command -v dpkg-parsechangelog >/dev/null; then
    dpkg-parsechangelog -l "$file" >/dev/null || fail "dpkg-parsechangelog cannot read $file"
  fi
  echo "$file starts with version $version"
}

# The files the package must hold, and the patterns of all it may hold.
readonly required_files=(
  usr/bin/tessarin usr/bin/tessarin-check usr/bin/tessarin-collect
  usr/share/applications/org.example.tessarin.desktop
  usr/share/metainfo/org.example.tessarin.metainfo.xml
  usr/share/icons/hicolor/16x16/apps/tessarin.png usr/share/icons/hicolor/24x24/apps/tessarin.png
  usr/share/icons/hicolor/32x32/apps/tessarin.png usr/share/icons/hicolor/48x48/apps/tessarin.png
  usr/share/icons/hicolor/256x256/apps/tessarin.png usr/share/icons/hicolor/scalable/apps/tessarin.svg
  usr/share/man/man1/tessarin.1.gz usr/share/man/man1/tessarin-check.1.gz
  usr/share/man/man1/tessarin-collect.1.gz
  usr/share/doc/tessarin/README.md usr/share/doc/tessarin/copyright usr/share/doc/tessarin/changelog.gz
  usr/share/doc/tessarin/examples/site.txt usr/share/doc/tessarin/examples/expected.txt
)
readonly allowed_pattern='^usr/(bin/tessarin(-check|-collect)?|share/(applications/org\.example\.tessarin\.desktop|metainfo/org\.example\.tessarin\.metainfo\.xml|icons/hicolor/[^/]+/apps/tessarin\.(png|svg)|man/man1/tessarin(-check|-collect)?\.1\.gz|doc/tessarin/.+))$'

check_contents() {
  local deb=$1 files
  files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -E 's|^\./||' | grep -v '/$') ||
    fail "cannot read $deb"
  local missing=() unexpected
  for file in "${required_files[@]}"; do
    grep -qxF "$file" <<<"$files" || missing+=("$file")
  done
  [ ${#missing[@]} -eq 0 ] || fail "$deb lacks:" "${missing[@]}"
  unexpected=$(grep -vE "$allowed_pattern" <<<"$files")
  [ -z "$unexpected" ] || fail "$deb holds files that are not the program's:" "$unexpected"
  echo "$deb holds the $(wc -l <<<"$files") files of the program and nothing else"
}

check_cpack() {
  local cpack=$1 build=$2 version=$3
  out=$(mktemp -d)  # global: the trap runs after the function has returned
  trap 'rm -rf "$out"' EXIT
  "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    fail "cpack failed:" "$(cat "$out/cpack.log")"
  local deb="$out/tessarin_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || fail "cpack made no $(basename "$deb"):" "$(ls "$out")"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  [[ $depends == *libicu* && $depends == *libqt6widgets6* && $depends == *libcurl* ]] ||
    fail "the dependencies are not those of the programs: '$depends'"
  dpkg-deb -f "$deb" Package Version Section Depends Recommends
  check_contents "$deb"
}

case ${1:-} in
  man) check_man "$2" "$3" ;;
  desktop) check_desktop "$2" ;;
  metainfo) check_metainfo "$2" "$3" "$4" ;;
  copyright) check_copyright "$2" "$3" ;;
  changelog) check_changelog "$2" "$3" ;;
  contents) check_contents "$2" ;;
  cpack) check_cpack "$2" "$3" "$4" ;;
  *) fail "usage: $0 man PROGRAM PAGE | desktop ENTRY | metainfo FILE DESKTOP VERSION" \
       "       | copyright FILE LICENSE | changelog FILE VERSION | contents DEB" \
       "       | cpack CPACK BUILD VERSION" ;;
esac
