#!/usr/bin/env bash
# sonavo-cli volumes: JSON shape, a fixture mount table with escapes, exit codes.
set -u
cli=$1
fail=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() { # check NAME EXPECTED_RC COMMAND...
  local name=$1 want=$2; shift 2
  "$@" >"$work/out" 2>"$work/err"; local rc=$?
  if [ "$rc" != "$want" ]; then echo "FAIL $name: exit $rc, expected $want"; cat "$work/err"; fail=1
  else echo "ok   $name"; fi
}

# Every line is one object with exactly these keys and types; "/" is always there.
py=/usr/bin/python3; [ -x "$py" ] || py=python3
shape='
import json, sys
keys = ["root", "serial", "label", "kind", "ready", "usb"]
kinds = {"unknown", "noroot", "removable", "fixed", "network", "cdrom", "ram"}
roots = []
for line in open(sys.argv[1]):
    v = json.loads(line)
    assert list(v) == keys, v
    assert isinstance(v["root"], str) and v["root"].endswith("/"), v
    assert isinstance(v["serial"], int) and 0 <= v["serial"] < 2**32, v
    assert isinstance(v["label"], str) and v["kind"] in kinds, v
    assert isinstance(v["ready"], bool) and isinstance(v["usb"], bool), v
    roots.append(v["root"])
expected = sys.argv[2:]
if expected:
    assert roots == expected, roots
else:
    assert "/" in roots, roots
'
check system 0 "$cli" volumes
"$py" -c "$shape" "$work/out" || { echo "FAIL system: output shape"; cat "$work/out"; fail=1; }

# The escaped blank must name the real folder "My Stick" (ready), the share is not there (not ready).
mkdir -p "$work/My Stick"
printf '%s\n' \
  '1 0 8:1 / / rw - ext4 /dev/sda1 rw' \
  '2 1 0:20 / /proc rw - proc proc rw' \
  "3 1 0:60 / $work/My\\040Stick rw - vfat /dev/sdb1 rw" \
  "4 1 0:61 / $work/gone/music rw - nfs4 server:/music rw" > "$work/mountinfo"
check fixture 0 "$cli" volumes --mountinfo "$work/mountinfo" --sysfs "$work/none" --dev-disk "$work/none"
"$py" -c "$shape" "$work/out" / "$work/My Stick/" "$work/gone/music/" || { echo "FAIL fixture: output"; cat "$work/out"; fail=1; }
grep -q "\"root\":\"$work/My Stick/\",\"serial\":[0-9]*,\"label\":\"\",\"kind\":\"fixed\",\"ready\":true,\"usb\":false" "$work/out" \
  || { echo "FAIL fixture: stick record"; cat "$work/out"; fail=1; }
grep -q "\"root\":\"$work/gone/music/\",\"serial\":[0-9]*,\"label\":\"\",\"kind\":\"network\",\"ready\":false,\"usb\":false" "$work/out" \
  || { echo "FAIL fixture: network share record"; cat "$work/out"; fail=1; }

check help 0 "$cli" volumes --help
grep -q '^usage: sonavo-cli volumes' "$work/out" || { echo "FAIL help text"; fail=1; }
check missing-table 1 "$cli" volumes --mountinfo "$work/no-such-file"
grep -q 'cannot read the mount table' "$work/err" || { echo "FAIL missing-table message"; fail=1; }
check unknown-option 2 "$cli" volumes --bogus
check option-without-value 2 "$cli" volumes --mountinfo
exit $fail
