#!/bin/sh
# Runs a test program in a private D-Bus session with a gnome-keyring of its own, unlocked with a
# throw-away password, under a temporary HOME: the user's own keyring is never touched.
#
# The unlocking daemon forks before it has joined the bus, so the test waits until it owns the
# Secret Service name and shows the login collection. Started at once, the test's first call had
# the bus start a second daemon, which read the login keyring while the first was still writing it
# and, finding no collection, asked for a prompt that cannot open here.
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
mkdir -p "$XDG_DATA_HOME"
exec dbus-run-session -- sh -c '
  printf "throw-away" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q "boolean true"
  }
  hasLogin() {
    dbus-send --session --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Service \
      string:Collections 2>/dev/null | grep -q "/collection/login\""
  }
  tries=0
  until owned && hasLogin; do
    tries=$((tries + 1))
    if [ "$tries" -ge 200 ]; then
      echo "the private keyring did not come up within 20 s" >&2
      exit 1
    fi
    sleep 0.1
  done
  exec "$@"' sh "$@"
