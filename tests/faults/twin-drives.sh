#!/bin/sh
# Mounts two healthy file systems beside a Wine prefix that Wine tells apart by nothing
# but their paths: PREFIX.twins/s and PREFIX.twins/t, each a fresh tmpfs with an empty
# folder Velmora made first, so that both folders have one inode number; reached
# through Z:, both have the volume serial 0.
#   twin-drives.sh setup PREFIX
#   twin-drives.sh cleanup PREFIX
# The mounts live beside the prefix, never inside it. Where mounting is refused (no
# privileges), or the folders do not share an inode number on this kernel, setup
# mounts nothing and leaves the reason in PREFIX.twins/skip for the tests to report.
set -u
action=$1
prefix=$2
base="$prefix.twins"

unmount() {
    if mountpoint -q "$1" 2>/dev/null; then
        umount "$1" 2>/dev/null || umount -l "$1"
    fi
}

cleanup() {
    unmount "$base/s"
    unmount "$base/t"
    rm -f "$base/skip"
    rmdir "$base/s" "$base/t" "$base" 2>/dev/null
    return 0
}

refuse() {
    cleanup
    mkdir -p "$base"
    echo "$1" >"$base/skip"
    echo "twin-drives.sh: $1; the twin-drive tests will skip" >&2
    exit 0
}

case "$action" in
setup)
    [ -d "$prefix" ] || { echo "twin-drives.sh: no Wine prefix at $prefix" >&2; exit 1; }
    cleanup
    for drive in s t; do
        mkdir -p "$base/$drive"
        mount -t tmpfs -o size=16m,mode=0777 tmpfs "$base/$drive" 2>/dev/null ||
            refuse "cannot mount a tmpfs at $base/$drive (mounting needs root)"
        mkdir "$base/$drive/Velmora"
    done
    [ "$(stat -c %i "$base/s/Velmora")" = "$(stat -c %i "$base/t/Velmora")" ] ||
        refuse "this kernel gave the two tmpfs folders different inode numbers"
    ;;
cleanup)
    cleanup
    ;;
*)
    echo "usage: $0 setup|cleanup PREFIX" >&2
    exit 2
    ;;
esac
