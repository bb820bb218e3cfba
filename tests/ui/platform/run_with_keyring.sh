#!/bin/sh
# Runs a test program in a private D-Bus session with a gnome-keyring of its own, unlocked with a
# throw-away password, under a temporary HOME: the user's own keyring is never touched.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_DATA_HOME"
exec dbus-run-session -- sh -c '
  printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
