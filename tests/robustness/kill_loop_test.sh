#!/bin/bash
# Kills sonavo-cli at random moments while it writes a big playlist or library over an existing
# one; after every kill the file must be the old one or the new one, byte for byte, and load whole.
# Usage: kill_loop_test.sh SONAVO_CLI playlist|library [KILLS]   (SONAVO_KILL_SEED repeats a run)
set -u
cli=$1
mode=$2
kills=${3:-30}
here=$(cd "$(dirname "$0")" && pwd)
seed=${SONAVO_KILL_SEED:-$(( $(date +%s) % 100000 ))}
echo "seed $seed (repeat with SONAVO_KILL_SEED=$seed)"
RANDOM=$seed
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
if [ "$mode" = playlist ]; then
  awk 'BEGIN { for (i = 1; i <= 4000; ++i)
    printf "#EXTINF:%d,Interpret %d - Titel %d\r\n/media/musik/Ordner %d/Titel %d.mp3\r\n",
      i % 400 + 60, i, i, int(i / 50), i }' > "$work/big.m3u"
  head -20 "$work/big.m3u" > "$work/small.m3u"
  target=$work/out/Liste.m3u
  write_old() { "$cli" playlist convert "$work/small.m3u" "$target"; }
  write_new() { "$cli" playlist convert "$work/big.m3u" "$target"; }
  loads() { "$cli" playlist dump "$target" | tail -1 | grep -q '"result":true'; }
else
  # Links to one small sound file, 40 in each of 38 folders: many entries without much disk.
  mkdir -p "$work/music/0"
  for i in $(seq 1 40); do
    ln "$here/../../data/Effekte/Ger_aeusche/Gong.wav" "$work/music/0/Titel $i.wav" 2>/dev/null ||
      cp "$here/../../data/Effekte/Ger_aeusche/Gong.wav" "$work/music/0/Titel $i.wav"
  done
  for i in $(seq 1 37); do cp -al "$work/music/0" "$work/music/$i"; done
  target=$work/out/Mediathek.mbk
  write_old() { "$cli" library add "$target" "$work/music/0/Titel 1.wav" "$work/music/0/Titel 2.wav"; }
  write_new() { "$cli" library scan "$target" "$work/music"; }
  loads() { "$cli" library dump "$target" | tail -1 | grep -q '"ok":true'; }
fi

write_old > /dev/null || exit 1
cp "$target" "$work/old"
start=$(date +%s%N)
write_new > /dev/null || exit 1
span=$(( ($(date +%s%N) - start) / 1000000 ))
cp "$target" "$work/new"
cmp -s "$work/old" "$work/new" && { echo "the new content must differ from the old"; exit 1; }
echo "a full write takes ${span} ms"

failures=0
seen_old=0
seen_new=0
for k in $(seq 1 "$kills"); do
  cp "$work/old" "$target"
  delay=$(( RANDOM * (span + span / 5) / 32768 ))
  write_new > /dev/null 2>&1 &
  pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  kill -KILL $pid 2>/dev/null
  wait $pid 2>/dev/null
  if cmp -s "$target" "$work/old"; then
    seen_old=$((seen_old + 1))
    [ $seen_old -gt 1 ] && continue
  elif cmp -s "$target" "$work/new"; then
    seen_new=$((seen_new + 1))
    [ $seen_new -gt 1 ] && continue
  else
    echo "FAIL kill $k after ${delay} ms: the file is neither the old nor the new one ($(stat -c %s "$target") bytes)"
    failures=$((failures + 1))
    continue
  fi
  # Each outcome is loaded once; the same bytes load the same way again.
  if ! loads 2>/dev/null; then
    echo "FAIL kill $k after ${delay} ms: the file does not load"
    failures=$((failures + 1))
  fi
done
left=$(find "$work/out" -name '.*' -type f | wc -l)
echo "$kills kills: $seen_old times the old file, $seen_new times the new one, $failures failures," \
     "$left temporary files left by the kills"
[ $failures = 0 ]
