#!/usr/bin/env bash
# The Debian package: scripts/package packs the build tree's programs; the package holds exactly the
# expected FHS layout (no updater), names its run-time needs, passes lintian without errors, its
# AppStream metadata and desktop entry validate, its manual pages render, and the packed programs
# answer --help and --version without a display and without the single-instance lock.
#
#   package_test.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source=$1 build=$2
mkdir -p "$build/tests/tmp"
tmp=$(mktemp -d "$build/tests/tmp/package.XXXXXX")
trap 'rm -rf -- "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

version=$(sed -n 's/^project(Sonavo VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
deb=$("$source/scripts/package" --build-dir "$build" --output "$tmp") || { echo "FAIL: scripts/package"; exit 1; }
[ "$(basename -- "$deb")" = "sonavo_${version}_amd64.deb" ] || fail "package name $(basename -- "$deb")"

# The layout: every file and link, nothing more, nothing less.
expected=$tmp/expected actual=$tmp/actual
{
  printf '%s\n' ./usr/bin/sonavo ./usr/bin/sonavo-cli \
    ./usr/share/applications/sonavo.desktop \
    ./usr/share/icons/hicolor/scalable/apps/sonavo.svg \
    ./usr/share/metainfo/example.sonavo.Sonavo.metainfo.xml \
    ./usr/share/man/man1/sonavo.1.gz ./usr/share/man/man1/sonavo-cli.1.gz \
    ./usr/share/doc/sonavo/copyright ./usr/share/doc/sonavo/changelog.gz
  (cd "$source/data" && find . -type f ! -name CMakeLists.txt | sed 's|^\./|./usr/share/sonavo/|')
} | LC_ALL=C sort >"$expected"
dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | LC_ALL=C sort >"$actual"
diff -u "$expected" "$actual" >"$tmp/layout.diff" || { fail "layout differs:"; cat "$tmp/layout.diff"; }
dpkg-deb -c "$deb" | awk '$2 != "root/root" { print }' | grep . && fail "files not owned by root"

# What apt resolves: the libraries the programs link and what runs beside them.
depends=$(dpkg-deb -f "$deb" Depends) recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Depends: $depends"
echo "Recommends: $recommends"
for need in libc6 libqt6widgets6 libsdl2 libpulse0 libavformat libspeechd2 qt6-qpa-plugins \
  'pulseaudio | pipewire-pulse' speech-dispatcher; do
  case "$depends" in *"$need"*) ;; *) fail "Depends lacks $need" ;; esac
done
case "$recommends" in *orca*) ;; *) fail "Recommends lacks orca" ;; esac
case "$depends" in *orca*) fail "orca must only be recommended" ;; esac

# lintian: no errors and no warnings; what it says is shown (informational tags are accepted:
# hardening notes for the test build, which lacks Debian's build flags, and the help texts in
# /usr/share/sonavo, which the program reads as data).
if ! lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$tmp/lintian" 2>&1; then
  fail "lintian:"
fi
grep -v 'root privileges' "$tmp/lintian"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
appstreamcli validate --no-net "$root/usr/share/metainfo/example.sonavo.Sonavo.metainfo.xml" ||
  fail "appstreamcli validate"
desktop-file-validate "$root/usr/share/applications/sonavo.desktop" || fail "desktop-file-validate"
for page in sonavo sonavo-cli; do
  out=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>"$tmp/man.err" | col -b)
  [ -s "$tmp/man.err" ] && { fail "man $page warns:"; cat "$tmp/man.err"; }
  grep -q "^NAME" <<<"$out" && grep -q -- "--version" <<<"$out" || fail "man $page does not render"
done

# --help and --version: printed and done before any window or lock (no display, an empty runtime
# folder stays empty).
runtime=$tmp/runtime
mkdir -m 0700 "$runtime"
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" timeout 20 "$@"; }
out=$(run "$root/usr/bin/sonavo" --version) || fail "sonavo --version failed"
[ "$out" = "Sonavo V1.02 ($version)" ] || fail "sonavo --version said '$out'"
out=$(run "$root/usr/bin/sonavo" --help) || fail "sonavo --help failed"
grep -q -- "--version" <<<"$out" || fail "sonavo --help said '$out'"
out=$(run "$root/usr/bin/sonavo-cli" --version) || fail "sonavo-cli --version failed"
[ "$out" = "sonavo-cli $version" ] || fail "sonavo-cli --version said '$out'"
[ -z "$(ls -A "$runtime")" ] || fail "the runtime folder was touched: $(ls -A "$runtime")"

# The package's metadata carry the program's version.
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/example.sonavo.Sonavo.metainfo.xml" ||
  fail "metainfo lacks release $version"
zcat "$root/usr/share/doc/sonavo/changelog.gz" | head -1 | grep -q "^sonavo ($version)" ||
  fail "changelog does not start with $version"

[ "$failures" -eq 0 ] && echo "package test passed" || { echo "$failures failure(s)"; exit 1; }
