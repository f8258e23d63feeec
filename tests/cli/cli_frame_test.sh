#!/usr/bin/env bash
# The frame of sonavo-cli: help, unknown commands and exit codes.
set -u
cli=$1
fail=0
check() { # check NAME EXPECTED_RC COMMAND...
  local name=$1 want=$2; shift 2
  "$@" >/tmp/cli_frame_out.$$ 2>&1; local rc=$?
  if [ "$rc" != "$want" ]; then echo "FAIL $name: exit $rc, expected $want"; cat /tmp/cli_frame_out.$$; fail=1
  else echo "ok   $name"; fi
}
check help 0 "$cli" --help
check no-args 2 "$cli"
check unknown 2 "$cli" no-such-command
"$cli" --help | grep -q '^usage: sonavo-cli COMMAND' || { echo "FAIL help text"; fail=1; }
rm -f /tmp/cli_frame_out.$$
exit $fail
