#!/bin/bash
# Kills sonavo-cli at random moments while it writes a big playlist over an existing one; after
# every kill the file must be the old one or the new one, byte for byte, and load whole.
# Usage: kill_loop_test.sh SONAVO_CLI [KILLS]   (SONAVO_KILL_SEED repeats a run)
set -u
cli=$1
kills=${2:-30}
seed=${SONAVO_KILL_SEED:-$(( $(date +%s) % 100000 ))}
echo "seed $seed (repeat with SONAVO_KILL_SEED=$seed)"
RANDOM=$seed
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out"
awk 'BEGIN { for (i = 1; i <= 4000; ++i)
  printf "#EXTINF:%d,Interpret %d - Titel %d\r\n/media/musik/Ordner %d/Titel %d.mp3\r\n",
    i % 400 + 60, i, i, int(i / 50), i }' > "$work/big.m3u"
head -20 "$work/big.m3u" > "$work/small.m3u"
target=$work/out/Liste.m3u
"$cli" playlist convert "$work/small.m3u" "$target" > /dev/null || exit 1
cp "$target" "$work/old"
start=$(date +%s%N)
"$cli" playlist convert "$work/big.m3u" "$target" > /dev/null || exit 1
span=$(( ($(date +%s%N) - start) / 1000000 ))
cp "$target" "$work/new"
echo "a full convert takes ${span} ms"

failures=0
seen_old=0
seen_new=0
for k in $(seq 1 "$kills"); do
  cp "$work/old" "$target"
  delay=$(( RANDOM * (span + span / 5) / 32768 ))
  "$cli" playlist convert "$work/big.m3u" "$target" > /dev/null 2>&1 &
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
    echo "FAIL kill $k after ${delay} ms: the playlist is neither the old nor the new one ($(stat -c %s "$target") bytes)"
    failures=$((failures + 1))
    continue
  fi
  # Each outcome is loaded once; the same bytes load the same way again.
  if ! "$cli" playlist dump "$target" 2>/dev/null | tail -1 | grep -q '"result":true'; then
    echo "FAIL kill $k after ${delay} ms: the playlist does not load"
    failures=$((failures + 1))
  fi
done
left=$(find "$work/out" -name '.Liste.m3u.*' | wc -l)
echo "$kills kills: $seen_old times the old file, $seen_new times the new one, $failures failures, $left temporary files left by the kills"
[ $failures = 0 ]
