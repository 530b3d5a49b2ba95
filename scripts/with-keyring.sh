#!/usr/bin/env bash
# Runs a command with an unlocked Secret Service (gnome-keyring) on the current D-Bus session,
# keeping the keyring's files in a temporary HOME so the user's own keyring is never touched.
# Meant for a private bus: scripts/test.sh runs it inside dbus-run-session.
set -euo pipefail

fail() {
  echo "with-keyring: $*" >&2
  exit 1
}

[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || fail "no D-Bus session bus (run inside dbus-run-session)"
command -v gnome-keyring-daemon >/dev/null || fail "gnome-keyring-daemon is not installed (scripts/install-deps.sh)"

# The process id of whoever holds the Secret Service name on this bus; empty when nobody does.
secrets_owner() {
  local reply
  reply=$(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null) || return 0
  printf '%s\n' "$reply" | awk '{ print $2 }'
}

[ -z "$(secrets_owner)" ] || fail "a Secret Service already runs on this bus; use a private bus"

keyring_home=$(mktemp -d)
daemon_pid=
cleanup() {
  if [ -n "$daemon_pid" ]; then
    kill "$daemon_pid" 2>/dev/null || true
  fi
  rm -rf "$keyring_home"
}
trap cleanup EXIT

# With --unlock the daemon reads the new login keyring's password from standard input, goes to
# the background and prints its control variables; it takes the bus name a moment later.
# Without XDG_RUNTIME_DIR its control socket goes below the temporary HOME too.
daemon_env=$(env -u XDG_RUNTIME_DIR HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
  sh -c "printf 'x\n' | gnome-keyring-daemon --unlock --components=secrets" 2>"$keyring_home/daemon.log") ||
  { cat "$keyring_home/daemon.log" >&2; fail "gnome-keyring-daemon did not start"; }
control=$(printf '%s\n' "$daemon_env" | sed -n 's/^GNOME_KEYRING_CONTROL=//p')
[ -n "$control" ] || { cat "$keyring_home/daemon.log" >&2; fail "gnome-keyring-daemon gave no control folder"; }
export GNOME_KEYRING_CONTROL="$control"

for _ in $(seq 100); do
  daemon_pid=$(secrets_owner)
  [ -n "$daemon_pid" ] && break
  sleep 0.05
done
[ -n "$daemon_pid" ] || { cat "$keyring_home/daemon.log" >&2; fail "the keyring never answered as org.freedesktop.secrets"; }

export LURO_KEYRING_HOME="$keyring_home"
export LURO_SECRET_SERVICE=1
set +e
"$@"
status=$?
set -e
exit $status
