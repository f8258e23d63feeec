#!/usr/bin/env bash
# sonavo-cli library on the mount tables of real Linux machines (btrfs sub-volumes, bind mounts, a
# library taken to another computer) and on a damaged library file.
set -euo pipefail
cli=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p disk/by-uuid sys
ln -s ../../sda2 disk/by-uuid/6f1c0d2a-93b4-4e57-a8c1-2d3e4f5a6b7c
table() { # table NAME LINE... : a mount table, $T standing for the work folder
  local name=$1; shift
  printf '%s\n' "$@" | sed "s|\\\$T|$work|g" > "$name"
}
opts() { echo --mountinfo "$work/$1" --sysfs "$work/sys" --dev-disk "$work/disk"; }
audio() { mkdir -p "$(dirname "$1")"; printf 'x' > "$1"; }
paths() { python3 -c 'import json,sys; print("\n".join(sorted(json.loads(l)["path"] for l in open(sys.argv[1]) if json.loads(l)["kind"]=="entry")))' "$1"; }
serials() { python3 -c 'import json,sys; print(" ".join(str(json.loads(l)["serial"]) for l in open(sys.argv[1]) if json.loads(l)["kind"]=="drive"))' "$1"; }
fail() { echo "FAIL $*"; exit 1; }

# btrfs: "/" and "/home" are sub-volumes of one file system.
mkdir -p root/home
table btrfs.tab '1 0 0:30 /@ $T/root rw - btrfs /dev/sda2 rw,subvol=/@' \
            '2 1 0:31 /@home $T/root/home rw - btrfs /dev/sda2 rw,subvol=/@home'
audio root/home/u/Musik/a.mp3; audio root/b.mp3
"$cli" library add btrfs.mbk root/home/u/Musik/a.mp3 root/b.mp3 $(opts btrfs.tab) > /dev/null
"$cli" library dump btrfs.mbk $(opts btrfs.tab) > btrfs.jsonl
[ "$(paths btrfs.jsonl)" = "$(printf '%s\n' "$work/root/b.mp3" "$work/root/home/u/Musik/a.mp3")" ] \
  || fail "btrfs paths: $(paths btrfs.jsonl)"
set -- $(serials btrfs.jsonl); [ $# = 2 ] && [ "$1" != "$2" ] || fail "btrfs serials: $*"

# A bind mount of a folder of the root file system.
mkdir -p bind/root bind/root/musik bind/root/srv/musik
table bind.tab '1 0 8:2 / $T/bind/root rw - ext4 /dev/sda2 rw' \
           '2 1 8:2 /srv/musik $T/bind/root/musik rw - ext4 /dev/sda2 rw'
audio bind/root/musik/c.mp3; audio bind/root/d.mp3
"$cli" library add bind.mbk bind/root/musik/c.mp3 bind/root/d.mp3 $(opts bind.tab) > /dev/null
"$cli" library dump bind.mbk $(opts bind.tab) > bind.jsonl
[ "$(paths bind.jsonl)" = "$(printf '%s\n' "$work/bind/root/d.mp3" "$work/bind/root/musik/c.mp3")" ] \
  || fail "bind paths: $(paths bind.jsonl)"

# The same library on a new computer: the root file system has a new UUID, the files are in place.
ln -s ../../sdb1 disk/by-uuid/0badc0de-0000-4000-8000-000000000001
table newpc.tab '1 0 0:40 / $T/root rw - ext4 /dev/sdb1 rw'
"$cli" library dump btrfs.mbk $(opts newpc.tab) > newpc.jsonl
[ "$(paths newpc.jsonl)" = "$(paths btrfs.jsonl)" ] || fail "new computer paths: $(paths newpc.jsonl)"
# ... and where the files are gone the drive moves out of the way, as it always did.
mv root/b.mp3 root/b.gone
"$cli" library dump btrfs.mbk $(opts newpc.tab) > gone.jsonl
grep -q "\"path\":\"$work/root-1/b.mp3\"" gone.jsonl || fail "files gone: $(paths gone.jsonl)"
mv root/b.gone root/b.mp3

# A chroot or proot: the mount table has no "/" and no mount holds the file. It lies on the root
# volume, is saved, and the result says so; a table that cannot be read at all is no different.
table chroot.tab '1 0 8:2 / $T/elsewhere rw - ext4 /dev/sda2 rw'
audio loose/e.mp3
"$cli" library add chroot.mbk loose/e.mp3 $(opts chroot.tab) > chroot.jsonl 2> chroot.err \
  || fail "add without a root mount: $(cat chroot.jsonl chroot.err)"
python3 -c 'import json,sys; r = json.loads(open(sys.argv[1]).read().splitlines()[-1]); sys.exit(r != {"kind": "result", "ok": True, "added": 1, "count": 1})' chroot.jsonl \
  || fail "chroot add result: $(tail -n1 chroot.jsonl)"
! grep -q "left out" chroot.err || fail "chroot add left entries out: $(cat chroot.err)"
"$cli" library dump chroot.mbk $(opts chroot.tab) > chroot-dump.jsonl
[ "$(paths chroot-dump.jsonl)" = "$work/loose/e.mp3" ] || fail "chroot paths: $(paths chroot-dump.jsonl)"
python3 -c 'import json,sys; d = [json.loads(l)["drive"] for l in open(sys.argv[1]) if json.loads(l)["kind"] == "drive"]; sys.exit(d != ["/"])' chroot-dump.jsonl \
  || fail "chroot drive: $(cat chroot-dump.jsonl)"
"$cli" library dump chroot.mbk $(opts no-such.tab) > notable.jsonl
[ "$(paths notable.jsonl)" = "$work/loose/e.mp3" ] || fail "no table paths: $(paths notable.jsonl)"

# A cut library: dump says it could be read only in part, add leaves it alone.
head -c -9 bind.mbk > cut.mbk
cp cut.mbk cut.before
if "$cli" library dump cut.mbk $(opts bind.tab) > cut.jsonl 2> cut.err; then fail "dump of a cut file succeeded"; fi
[ "$(tail -n1 cut.jsonl)" = '{"kind":"result","ok":false}' ] || fail "cut dump result: $(tail -n1 cut.jsonl)"
grep -q "could only be read in part" cut.err || fail "cut dump message: $(cat cut.err)"
if "$cli" library add cut.mbk root/b.mp3 $(opts bind.tab) > add.jsonl 2> add.err; then fail "add to a cut file succeeded"; fi
cmp -s cut.mbk cut.before || fail "a cut library was overwritten"
grep -q "could only be read in part" add.err || fail "cut add message: $(cat add.err)"
[ ! -e cut.mbk.defekt ] || fail "add must not even start a save"
echo ok
