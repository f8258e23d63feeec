#!/bin/bash
# Every file Sonavo writes, against a full disk, a read-only folder and injected I/O errors:
# afterwards the old file is there byte for byte, no temporary file is left, and the writer
# reports the failure (exit 1, a failed result) instead of "ok".
# Usage: write_failures_test.sh SONAVO_CLI FAULT_WRITER FAULT_SHIM [TARGET...]
# TARGET: library, convert, copy, copy-m3u, settings, registry, registry-damaged (default: all).
set -u
cli=$1
writer=$2
shim=$3
shift 3
targets=("$@")
[ ${#targets[@]} = 0 ] && targets=(library convert copy copy-m3u settings registry registry-damaged)
here=$(cd "$(dirname "$0")" && pwd)
effects=$here/../../data/Effekte/Ger_aeusche
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
mounts=()
cleanup() {
  for m in "${mounts[@]}"; do umount "$m" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Two versions of every input: the old file is written from the first, the faulted write tries the second.
src=$work/src
mkdir -p "$src/one" "$src/two"
cp "$effects/Gong.wav" "$src/one/a.wav"
cp "$effects/Applaus.wav" "$src/two/a.wav"
cp "$effects/Gong.wav" "$src/b.wav"
printf '%s\r\n' "$src/one/a.wav" > "$src/one.m3u"
printf '%s\r\n' "$src/one/a.wav" "$src/b.wav" > "$src/two.m3u"
printf '%s\r\n' "$src/two/a.wav" > "$src/copy-two.m3u"

can_mount=1
probe=$work/probe
mkdir "$probe"
if mount -t tmpfs -o size=512k tmpfs "$probe" 2>/dev/null; then
  umount "$probe"
else
  can_mount=0
  echo "note: mounting a tmpfs is not permitted here; the full-disk rows are skipped and the" \
       "read-only rows use the shim's EROFS"
fi

# write_old TARGET DIR / write_new TARGET DIR: the good write and the one that is made to fail.
# `file` names the file whose old bytes must survive.
write_old() {
  case $1 in
    library) "$cli" library add "$2/lib.mbk" "$src/one/a.wav" ;;
    convert) "$cli" playlist convert "$src/one.m3u" "$2/out.m3u" ;;
    copy) "$cli" playlist copy "$src/one.m3u" "$2" ;;
    copy-m3u) "$cli" playlist copy "$src/one.m3u" "$2" --m3u ;;
    settings) "$writer" settings "$2" 11 ;;
    registry) "$writer" registry "$2/registry-hkcu.json" old ;;
    registry-damaged) "$writer" registry "$2/registry-hkcu.json" old && printf '{"HKCU": [kaputt' > "$2/registry-hkcu.json" ;;
  esac
}
write_new() {
  case $1 in
    library) "$cli" library add "$2/lib.mbk" "$src/b.wav" ;;
    convert) "$cli" playlist convert "$src/two.m3u" "$2/out.m3u" ;;
    copy) "$cli" playlist copy "$src/copy-two.m3u" "$2" ;;
    copy-m3u) "$cli" playlist copy "$src/copy-two.m3u" "$2" --m3u ;;
    settings) "$writer" settings "$2" 12 ;;
    registry|registry-damaged) "$writer" registry "$2/registry-hkcu.json" new ;;
  esac
}
# What the writer must report: the result the window turns into its message.
expected_report() {
  case $1:$2 in
    library:*) echo '"ok":false' ;;
    convert:*) echo '"result":false' ;;
    copy:full) echo '"event":"error","code":8,"text":"Nicht genügend Speicherplatz!' ;;
    copy:readonly) echo '"event":"error","code":5,"text":"Zugriff verweigert!' ;;
    copy:*) echo '"event":"error"' ;;
    # The whole folder is full or read-only: the copy of the first file fails before the playlist.
    copy-m3u:full|copy-m3u:readonly) echo '"event":"error"' ;;
    copy-m3u:*) echo '"event":"m3uerror"' ;;
    settings:*) echo 'failed: Fehler beim Speichern der Einstellungen!' ;;
    registry*:*) echo 'failed: status 3' ;;
  esac
}
# The file that must keep its old bytes, and the path part the shim matches.
kept_file() {
  case $1 in
    library) echo lib.mbk ;;
    convert) echo out.m3u ;;
    copy) echo a.wav ;;
    copy-m3u) echo "$(cd "$2" && ls *.m3u* | head -1)" ;;
    settings) echo Sonavo.ini ;;
    registry|registry-damaged) echo registry-hkcu.json ;;
  esac
}

failures=0
rows=0
n=0
run_case() {
  local target=$1 fault=$2
  local dir=$work/case-$n
  n=$((n + 1))
  mkdir -p "$dir"
  local -a env=()
  local pattern="$dir/"
  # Copies go to sticks: a file system without unnamed temporary files. The playlist's own faults
  # then match its temporary file by name, and the audio copies before it are not disturbed.
  local -a base=()
  case $target in copy*) base=(LD_PRELOAD="$shim" SONAVO_FAULT_NO_TMPFILE=1) ;; esac
  [ "$target" = copy-m3u ] && pattern=".m3u"
  case $fault in
    full|readonly)
      if [ $can_mount = 1 ]; then
        mount -t tmpfs -o size=1m tmpfs "$dir" || return
        mounts+=("$dir")
      elif [ $fault = full ]; then
        echo "SKIP $target $fault: no tmpfs"
        return
      else
        env=(LD_PRELOAD="$shim" SONAVO_FAULT_PATH="$pattern" SONAVO_FAULT_OPS=open,write,rename
             SONAVO_FAULT_ERRNO=EROFS)
      fi ;;
    eio-write) env=(LD_PRELOAD="$shim" SONAVO_FAULT_PATH="$pattern" SONAVO_FAULT_OPS=write) ;;
    enospc-write) env=(LD_PRELOAD="$shim" SONAVO_FAULT_PATH="$pattern" SONAVO_FAULT_OPS=write
                       SONAVO_FAULT_ERRNO=ENOSPC) ;;
    eio-fsync) env=(LD_PRELOAD="$shim" SONAVO_FAULT_PATH="$pattern" SONAVO_FAULT_OPS=fsync) ;;
    eio-rename) env=(LD_PRELOAD="$shim" SONAVO_FAULT_PATH="$pattern" SONAVO_FAULT_OPS=rename) ;;
    eio-close) env=(LD_PRELOAD="$shim" SONAVO_FAULT_PATH="$pattern" SONAVO_FAULT_OPS=close) ;;
  esac
  if ! write_old "$target" "$dir" > "$work/old.out" 2>&1; then
    echo "FAIL $target $fault: the first, good write failed"; cat "$work/old.out"
    failures=$((failures + 1)); return
  fi
  local kept
  kept=$(kept_file "$target" "$dir")
  cp "$dir/$kept" "$work/kept"
  if [ $fault = full ]; then
    dd if=/dev/zero of="$dir/filler" bs=4k 2>/dev/null
  elif [ $fault = readonly ] && [ $can_mount = 1 ]; then
    mount -o remount,ro "$dir"
  fi
  local before after out status
  before=$(ls -A "$dir")
  out=$(env "${base[@]}" "${env[@]}" "$BASH" -c "$(declare -f write_new); cli='$cli' writer='$writer' src='$src'; write_new '$target' '$dir'" 2>&1)
  status=$?
  after=$(ls -A "$dir")
  rows=$((rows + 1))
  local why=""
  [ $status = 1 ] || why+=" exit status $status, not 1;"
  if grep -Eq '"(ok|result)": ?true|^ok$' <<< "$out"; then why+=" reported success;"; fi
  grep -qF "$(expected_report "$target" "$fault")" <<< "$out" || why+=" no report of the failure;"
  cmp -s "$work/kept" "$dir/$kept" || why+=" $kept changed or cut;"
  [ "$before" = "$after" ] || why+=" files left behind or lost: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]' | tr '\n' ' ');"
  [ -n "${SHOW_OUTPUT:-}" ] && echo "$out" | tail -3
  if [ -n "$why" ]; then
    echo "FAIL $target $fault:$why"
    echo "$out" | tail -5 | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $target $fault"
  fi
}

for target in "${targets[@]}"; do
  for fault in full readonly eio-write enospc-write eio-fsync eio-rename eio-close; do
    run_case "$target" "$fault"
  done
done
echo "$rows rows, $failures failed"
[ $failures = 0 ]
