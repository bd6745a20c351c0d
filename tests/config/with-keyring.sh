#!/bin/sh
# Runs a command inside a private D-Bus session with a throwaway, unlocked keyring, so that
# credential store tests never touch the user's own keyring.
# Exits 77 (skipped) when dbus-run-session or gnome-keyring-daemon is missing.
set -eu

if [ -z "${QUORVEL_KEYRING_SESSION:-}" ]; then
    for tool in dbus-run-session gnome-keyring-daemon; do
        command -v "$tool" >/dev/null 2>&1 || { echo "$tool not found" >&2; exit 77; }
    done
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
        -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME \
        HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" QUORVEL_KEYRING_SESSION=1 \
        dbus-run-session -- sh "$0" "$@" || status=$?
    exit "$status"
fi

# The unlock password must not be empty; it only guards this throwaway keyring.
printf PASS | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
exec "$@"
