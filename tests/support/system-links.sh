#!/bin/sh
# Gives a test prefix two links that spell the system's folders another way:
#   C:\Windows Link   leads to the Windows folder
#   C:\Programs Link  leads to the Program Files folder
#   system-links.sh setup|cleanup PREFIX
# Wine's own link call makes nothing, so they are Unix links, which Wine follows.
set -eu
action=$1
drive="$2/drive_c"

cleanup() {
    rm -f "$drive/Windows Link" "$drive/Programs Link"
}

case "$action" in
setup)
    [ -d "$drive/windows" ] || { echo "system-links.sh: no Wine prefix at $2" >&2; exit 1; }
    cleanup
    ln -s "$drive/windows" "$drive/Windows Link"
    ln -s "$drive/Program Files" "$drive/Programs Link"
    ;;
cleanup)
    cleanup
    ;;
*)
    echo "usage: $0 setup|cleanup PREFIX" >&2
    exit 2
    ;;
esac
