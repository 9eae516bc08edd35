#!/bin/sh
# Makes, checks or names the boot kit of the emulated machine that runs the WoW64 Wine
# where this kernel runs no 32-bit code (cmake/wow64/emulated.sh): Debian's kernel, an
# initramfs of busybox and the modules that reach the disk and the shared folders, and
# the sid root of tools/wow64-root.sh as an ext4 image that the machine boots with.
#   wow64-boot-kit.sh ensure   reuse the kit while it matches the root and this recipe, else make it anew
#   wow64-boot-kit.sh check    exit 0 when the kit matches the root and this recipe (quick)
#   wow64-boot-kit.sh path     print where the kit is
# VELMORA_WOW64_KIT moves the kit (default /var/cache/velmora-wow64-kit).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
kit=${VELMORA_WOW64_KIT:-/var/cache/velmora-wow64-kit}
guest_init=$here/../cmake/wow64/guest-init.sh
# Debian's kernel has these as modules; ext4 asks the crypto API for crc32c, which
# names no module, so crc32c_generic is loaded by name. Without virtio_rng the guest's
# random numbers are not ready for 10 s, and Python waits for them.
modules="virtio_pci virtio_blk virtio_console virtio_rng crc32c_generic ext4 9pnet_virtio 9p"
# Changes whenever the recipe below does, so that an older initramfs is rebuilt.
recipe="busybox-static initramfs; modules: $modules"

fail() {
    echo "wow64-boot-kit: $*" >&2
    exit 1
}

# What the initramfs is made of: the recipe, the guest's init and busybox.
boot_signature() {
    { echo "$recipe"; cat "$guest_init" /bin/busybox; } | sha256sum | cut -d' ' -f1
}

# What the root image is made of: a rebuilt root is a new folder, and a root that got
# packages or locales has a new dpkg status or locale archive.
root_signature() {  # ROOT
    { stat -c %i "$1"; cat "$1/.velmora-recipe" "$1/var/lib/dpkg/status"
      stat -c %Y "$1/usr/lib/locale/locale-archive" 2>/dev/null || true; } | sha256sum | cut -d' ' -f1
}

boot_is_current() {
    [ -f "$kit/vmlinuz" ] && [ -f "$kit/initrd.gz" ] &&
        [ "$(cat "$kit/boot.stamp" 2>/dev/null)" = "$(boot_signature)" ]
}

image_is_current() {  # ROOT
    [ -f "$kit/root.img" ] && [ "$(cat "$kit/image.stamp" 2>/dev/null)" = "$(root_signature "$1")" ]
}

# Debian's current kernel package, kept in the kit so that a new initramfs needs no download.
fetch_kernel() {
    for deb in "$kit"/linux-image-*.deb; do
        [ -f "$deb" ] && return 0
    done
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
    if [ -z "$package" ]; then
        apt-get update -qq >/dev/null
        package=$(apt-cache depends linux-image-amd64 | awk '/Depends: linux-image-/ { print $2; exit }')
    fi
    [ -n "$package" ] || fail "apt knows no linux-image-amd64 to boot the emulated machine with"
    (cd "$kit" && apt-get download -qq "$package" >/dev/null 2>&1) ||
        fail "apt-get download $package failed"
}

# The files of the modules named above and of every module they need, into LIST.
module_closure() {  # MODULE-TREE LIST
    : >"$2"
    for name in $modules; do
        # A module's file may spell "_" as "-".
        line=$(grep -E "(^|/)$(echo "$name" | sed 's/[-_]/[-_]/g')\.ko:" "$1/modules.dep") ||
            fail "the kernel has no module $name"
        for file in ${line%%:*} ${line#*:}; do
            grep -qxF "$file" "$2" || echo "$file" >>"$2"
        done
    done
}

build_boot() {
    fetch_kernel
    work=$(mktemp -d "$kit/boot.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    dpkg-deb -x "$(ls "$kit"/linux-image-*.deb | head -1)" "$work/kernel"
    version=$(ls "$work/kernel/lib/modules")
    tree=$work/kernel/lib/modules/$version
    busybox depmod -b "$work/kernel" "$version"
    stage=$work/stage
    mkdir -p "$stage/bin" "$stage/proc" "$stage/sys" "$stage/dev" "$stage/host" "$stage/lib/modules/$version"
    cp /bin/busybox "$stage/bin/busybox"
    cp "$guest_init" "$stage/init"
    chmod 755 "$stage/init"
    module_closure "$tree" "$work/modules"
    while read -r module; do
        mkdir -p "$stage/lib/modules/$version/$(dirname "$module")"
        cp "$tree/$module" "$stage/lib/modules/$version/$module"
    done <"$work/modules"
    # The guest's modprobe loads them in order from the modules.dep made here.
    echo "$modules" >"$stage/modules"
    busybox depmod -b "$stage" "$version"
    (cd "$stage" && find . | busybox cpio -o -H newc 2>/dev/null) | gzip -1 >"$work/initrd.gz"
    mv "$work/kernel/boot/vmlinuz-$version" "$kit/vmlinuz"
    mv "$work/initrd.gz" "$kit/initrd.gz"
    boot_signature >"$kit/boot.stamp"
    rm -rf "$work"
    trap - EXIT
    echo "wow64-boot-kit: kernel $version and initramfs ready in $kit"
}

build_image() {  # ROOT
    rm -f "$kit/image.stamp"
    # Room for the files, their metadata and what a run writes to its snapshot.
    used=$(du -sxm "$1" | cut -f1)
    size=$((used * 5 / 4 + 512))
    rm -f "$kit/root.img.new"
    trap 'rm -f "$kit/root.img.new"' EXIT
    mkfs.ext4 -q -F -L velmora-wow64 -d "$1" "$kit/root.img.new" "${size}M" >/dev/null ||
        fail "mkfs.ext4 could not make an image of $1"
    mv "$kit/root.img.new" "$kit/root.img"
    trap - EXIT
    root_signature "$1" >"$kit/image.stamp"
    echo "wow64-boot-kit: image of $1 ready in $kit/root.img (${size} MB, sparse)"
}

[ "$(id -u)" -eq 0 ] || fail "needs root (the root image holds root's files): run it as root or with sudo"
root=$(sh "$here/wow64-root.sh" path)

case "${1:-ensure}" in
ensure)
    sh "$here/wow64-root.sh" check >/dev/null
    for tool in qemu-system-x86_64 busybox mkfs.ext4; do
        command -v "$tool" >/dev/null || fail "$tool is missing (tools/install-deps.sh installs it)"
    done
    mkdir -p "$kit"
    # One maker at a time; a run that started earlier keeps the files it opened.
    exec 9>"$kit/.lock"
    flock 9
    boot_is_current || build_boot
    image_is_current "$root" || build_image "$root"
    echo "wow64-boot-kit: $kit matches $root"
    ;;
check)
    boot_is_current && image_is_current "$root" ||
        fail "the boot kit in $kit does not match $root (run tools/install-deps.sh)"
    ;;
path)
    echo "$kit"
    ;;
*)
    echo "usage: $0 ensure|check|path" >&2
    exit 2
    ;;
esac
