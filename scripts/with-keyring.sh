#!/usr/bin/env bash
# Runs a command with an unlocked Secret Service (gnome-keyring) on the current D-Bus session,
# keeping the keyring's files in a temporary HOME so the user's own keyring is never touched.
set -euo pipefail
keyring_home=$(mktemp -d)
trap 'rm -rf "$keyring_home"' EXIT
export LURO_KEYRING_HOME="$keyring_home"
HOME="$keyring_home" XDG_DATA_HOME="$keyring_home/.local/share" \
  sh -c "printf 'x\n' | gnome-keyring-daemon --unlock --components=secrets" >/dev/null 2>&1 || true
export LURO_SECRET_SERVICE=1
"$@"
