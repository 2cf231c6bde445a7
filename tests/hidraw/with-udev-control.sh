#!/bin/sh
# with-udev-control.sh COMMAND...: runs COMMAND in a mount namespace of its own
# whose /run holds udev's control file, so libudev and libHidServ take the udev
# daemon for running and listen for its events (which umockdev's preload
# library delivers from the emulated keyboards). Ends with 77 (skipped) where
# no mount namespace can be made, as in some containers.
set -u
if [ "${1:-}" = --inside ]; then
  shift
  mount -t tmpfs -o mode=0755 keytune-test-run /run || exit 77
  mkdir -p /run/udev && : >/run/udev/control || exit 77
  exec "$@"
fi
command -v unshare >/dev/null 2>&1 || exit 77
if [ "$(id -u)" -eq 0 ]; then
  unshare -m true 2>/dev/null || exit 77
  exec unshare -m sh "$0" --inside "$@"
fi
# An ordinary user may make a mount namespace inside a user namespace of its own.
unshare -rm true 2>/dev/null || exit 77
exec unshare -rm sh "$0" --inside "$@"
