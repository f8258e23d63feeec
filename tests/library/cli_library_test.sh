#!/usr/bin/env bash
# sonavo-cli library add/dump on a real folder: creates, extends and prints a library file.
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'not really audio' > "Queen_-_Bohemian_Rhapsody [1975].mp3"
printf 'x' > "Abba - Waterloo.ogg"

"$cli" library add lib.mbk "Queen_-_Bohemian_Rhapsody [1975].mp3" missing.mp3 > add1.jsonl
"$cli" library add lib.mbk "Abba - Waterloo.ogg" "Queen_-_Bohemian_Rhapsody [1975].mp3" > add2.jsonl
"$cli" library dump lib.mbk > dump.jsonl
printf 'MBX' > bad.mbk
if "$cli" library add bad.mbk "Abba - Waterloo.ogg" > bad.jsonl 2>/dev/null; then
  echo "adding to a foreign file must fail"; exit 1
fi
[ "$(cat bad.mbk)" = "MBX" ] || { echo "a foreign file was overwritten"; exit 1; }
if "$cli" library dump none.mbk > none.jsonl; then echo "dump of a missing file must fail"; exit 1; fi

python3 - "$work" <<'PY'
import json, sys, os
work = sys.argv[1]
def lines(name):
    return [json.loads(l) for l in open(os.path.join(work, name))]
a1, a2, d = lines("add1.jsonl"), lines("add2.jsonl"), lines("dump.jsonl")
assert [x.get("added") for x in a1[:2]] == [True, False], a1
assert a1[-1] == {"kind": "result", "ok": True, "added": 1, "count": 1}, a1[-1]
assert [x.get("added") for x in a2[:2]] == [True, False], a2
assert a2[-1]["count"] == 2, a2[-1]
drives = [x for x in d if x["kind"] == "drive"]
entries = [x for x in d if x["kind"] == "entry"]
assert d[-1] == {"kind": "result", "ok": True}, d[-1]
assert len(drives) >= 1 and set(drives[0]) == {"kind", "id", "serial", "drive", "typ", "name", "oldchar"}, drives
assert [os.path.basename(e["path"]) for e in entries] == ["Abba - Waterloo.ogg", "Queen_-_Bohemian_Rhapsody [1975].mp3"], entries
q = entries[1]
assert (q["type"], q["artist"], q["title"], q["year"], q["size"]) == ("file", "Queen", "Bohemian Rhapsody", "1975", 16), q
assert q["display"] == "Queen | Bohemian Rhapsody [1975] | (0:00m)", q
assert set(q) == {"kind", "type", "path", "urlname", "artist", "title", "album", "genre", "year", "duration",
                  "size", "fileage", "display"}, q
assert lines("none.jsonl") == [{"kind": "result", "ok": False}]
PY
echo ok
