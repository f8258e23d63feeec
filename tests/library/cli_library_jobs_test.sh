#!/usr/bin/env bash
# sonavo-cli library scan/refresh/clean/search on a real folder tree.
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p music/sub music/empty
printf 'x' > "music/Abba - Waterloo.mp3"
printf 'x' > "music/Queen - Bohemian Rhapsody.mp3"
printf 'x' > "music/The Beatles - Help.mp3"
printf 'x' > "music/sub/Zaz - Je veux.ogg"
printf 'x' > "music/sub/notes.txt"

"$cli" library scan lib.mbk music > scan1.jsonl
"$cli" library scan lib.mbk music music/sub > scan2.jsonl
cp lib.mbk before.mbk
"$cli" library refresh lib.mbk > refresh0.jsonl
"$cli" library clean lib.mbk > clean0.jsonl
cmp -s lib.mbk before.mbk || { echo "a job without changes rewrote the library"; exit 1; }
"$cli" library search lib.mbk --terms "e" > all.jsonl
"$cli" library search lib.mbk --terms "E" --case > case.jsonl
"$cli" library search lib.mbk --artist "beatles" > artist.jsonl
"$cli" library search lib.mbk --terms "e" --from 1 > from1.jsonl
"$cli" library search lib.mbk --terms "e" --back > back.jsonl
"$cli" library search lib.mbk --terms "e" --back --from 2 > back2.jsonl
rm "music/Abba - Waterloo.mp3"
printf 'longer' > "music/sub/Zaz - Je veux.ogg"
touch -d '2020-01-01 12:00' "music/sub/Zaz - Je veux.ogg"
"$cli" library refresh lib.mbk > refresh1.jsonl
"$cli" library clean lib.mbk > clean1.jsonl
"$cli" library dump lib.mbk > dump.jsonl
if "$cli" library search lib.mbk --year 12345 > /dev/null 2>&1; then echo "a year above 9999 must be refused"; exit 1; fi
printf 'MBX' > bad.mbk
if "$cli" library refresh bad.mbk > bad.jsonl 2>/dev/null; then echo "refreshing a foreign file must fail"; exit 1; fi
if "$cli" library scan bad.mbk music > bad2.jsonl 2>/dev/null; then echo "scanning into a foreign file must fail"; exit 1; fi
[ "$(cat bad.mbk)" = "MBX" ] || { echo "a foreign file was overwritten"; exit 1; }

# Tracker modules share their extensions with text files: only the ones with a signature are taken.
mkdir -p tracker/doc
python3 - tracker <<'PY'
import os, sys
d = sys.argv[1]
mod = bytearray(2000); mod[1080:1084] = b"M.K."
open(os.path.join(d, "Song.mod"), "wb").write(mod)
open(os.path.join(d, "Tune.xm"), "wb").write(b"Extended Module: Tune" + bytes(400))
for name in ("doc/go.mod", "doc/notes.xm", "doc/readme.it", "doc/list.s3m", "doc/a.mtm", "doc/b.umx"):
    open(os.path.join(d, name), "w").write("module example.org/x\n\ngo 1.21\n" * 60)
PY
"$cli" library scan tracker.mbk tracker > tracker-scan.jsonl
"$cli" library add tracker.mbk tracker/doc/go.mod > tracker-add.jsonl
"$cli" library dump tracker.mbk > tracker.jsonl

python3 - "$work" <<'PY'
import json, sys, os
work = sys.argv[1]
def lines(name):
    return [json.loads(l) for l in open(os.path.join(work, name))]
def hits(name):
    return [(h["index"], os.path.basename(h["path"])) for h in lines(name) if h["kind"] == "hit"]
assert lines("scan1.jsonl") == [{"kind": "result", "ok": True, "added": 4, "count": 4}], lines("scan1.jsonl")
assert lines("scan2.jsonl") == [{"kind": "result", "ok": True, "added": 0, "count": 4}], lines("scan2.jsonl")
assert lines("refresh0.jsonl") == [{"kind": "result", "ok": True, "saved": False, "count": 4, "updated": 0, "notfound": 0}]
assert lines("clean0.jsonl") == [{"kind": "result", "ok": True, "saved": False, "count": 4, "removed": 0}]
names = ["Abba - Waterloo.mp3", "Queen - Bohemian Rhapsody.mp3", "The Beatles - Help.mp3", "Zaz - Je veux.ogg"]
assert hits("all.jsonl") == list(enumerate(names)), hits("all.jsonl")
assert lines("all.jsonl")[0]["display"] == "Abba | Waterloo | (0:00m)"
assert lines("all.jsonl")[-1] == {"kind": "result", "ok": True, "hits": 4}
assert hits("case.jsonl") == [], hits("case.jsonl")
assert hits("artist.jsonl") == [(2, names[2])], hits("artist.jsonl")
assert hits("from1.jsonl") == [(2, names[2]), (3, names[3])], hits("from1.jsonl")
assert hits("back.jsonl") == list(reversed(list(enumerate(names)))), hits("back.jsonl")
assert hits("back2.jsonl") == [(1, names[1]), (0, names[0])], hits("back2.jsonl")
assert lines("refresh1.jsonl") == [{"kind": "result", "ok": True, "saved": True, "count": 4, "updated": 1, "notfound": 1}], lines("refresh1.jsonl")
assert lines("clean1.jsonl") == [{"kind": "result", "ok": True, "saved": True, "count": 3, "removed": 1}], lines("clean1.jsonl")
entries = {os.path.basename(e["path"]): e for e in lines("dump.jsonl") if e["kind"] == "entry"}
assert sorted(entries) == sorted(names[1:]), entries
assert entries["Zaz - Je veux.ogg"]["size"] == 6, entries["Zaz - Je veux.ogg"]
assert lines("bad.jsonl") == [{"kind": "result", "ok": False}]
assert lines("tracker-scan.jsonl") == [{"kind": "result", "ok": True, "added": 2, "count": 2}], lines("tracker-scan.jsonl")
add = lines("tracker-add.jsonl")
assert add[0]["added"] is False and add[0]["reason"] == "not an audio file", add
assert add[-1] == {"kind": "result", "ok": True, "added": 0, "count": 2}, add
assert sorted(os.path.basename(e["path"]) for e in lines("tracker.jsonl") if e["kind"] == "entry") == ["Song.mod", "Tune.xm"]
PY
echo ok
