#!/usr/bin/env bash
# sonavo-cli devices and play through the private PulseAudio server (run inside with-pulse).
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

devices=$("$cli" devices)
echo "$devices" | grep -q '"default":true,"device":1,"kind":"playback","name":"Hauptausgabe"' || fail "main sink not device 1: $devices"
echo "$devices" | grep -q '"device":2,"kind":"playback","name":"Kopfhörer"' || fail "headset sink missing"
echo "$devices" | grep -q '"default":true,"device":0,.*"kind":"recording","name":"Mikrofon"' || fail "microphone missing"

ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=440:duration=4" -ac 2 "$work/a.wav"
ffmpeg -nostdin -loglevel error -f lavfi -i "sine=frequency=660:duration=2" -ac 2 -c:a libvorbis "$work/b.ogg"

# Two titles: the first is cross-faded at its near end, the second (under 3.5 s) ends plainly.
out=$("$cli" play --output headset --seconds 20 "$work/a.wav" "$work/b.ogg")
echo "$out"
lines=$(echo "$out" | grep -c '"status"')
[ "$(echo "$out" | sed -n 1p | grep -c '"index":0,"output":"headset".*"status":"psPlay"')" = 1 ] || fail "first line"
echo "$out" | grep -q '"index":0,"output":"headset","position":2\.[0-9]*,"status":"psEndFile"' || fail "near end at 2 s"
echo "$out" | grep -q '"index":1,"output":"headset","position":0\.0,"status":"psPlay"' || fail "second title"
echo "$out" | tail -1 | grep -q '"underruns":0' || fail "underruns: $(echo "$out" | tail -1)"
[ "$lines" -ge 5 ] || fail "too few status lines"

# A usage error and a file that cannot play.
if "$cli" play --output nowhere x 2>/dev/null; then fail "bad --output accepted"; fi
if "$cli" play --seconds 2 "$work/missing.mp3" >/dev/null; then fail "missing file played"; fi
echo OK
