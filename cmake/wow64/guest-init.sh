#!/bin/busybox sh
# The init of the emulated machine that cmake/wow64/emulated.sh starts (it lives in the
# initramfs of tools/wow64-boot-kit.sh). It mounts the host's files as the host shares
# them: its root read-only, the sid root's image at the root's path, the checkout and the
# other shared folders writable at their own paths. Then it runs the run's command there,
# where this machine's kernel runs 32-bit code, writes its exit status to the run folder
# and powers off. The run folder holds:
#   booted    made here first: the host waits for it to trust KVM
#   machine   root=PATH (the sid root), probe=PATH (runs-32-bit-code.py), accel=kvm|tcg
#   shares    one "TAG PATH" a line, the writable folders
#   command   the shell script to run, with the caller's environment
# and gets status: "exit N", or "no-32-bit-code: WHY" when a KVM guest cannot run it.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
for module in $(cat /modules); do
    modprobe "$module"
done

nine_p="trans=virtio,version=9p2000.L,msize=262144"
mkdir -p /run-folder
mount -t 9p -o "$nine_p" run /run-folder
: >/run-folder/booted

# The device of the host's virtio-serial port NAME.
port() {  # NAME
    for device in /sys/class/virtio-ports/*; do
        [ "$(cat "$device/name")" = "$1" ] && echo "/dev/${device##*/}"
    done
}

finish() {  # STATUS
    echo "$1" >/run-folder/status
    sync
    poweroff -f
}

. /run-folder/machine
# The host's root does not change during a run: its files may stay cached.
mount -t 9p -o "$nine_p,ro,cache=loose" host /host || finish "no host root"
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t devtmpfs devtmpfs /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs tmpfs /host/dev/shm
for folder in /tmp /run /var/tmp; do
    mount -t tmpfs -o mode=1777 tmpfs "/host$folder"
done
mount -t ext4 /dev/vda "/host$root" || finish "no root image at $root"
while read -r tag folder; do
    mkdir -p "/host$folder" 2>/dev/null
    # The host writes nothing there during a run, so the guest may cache it. With
    # cache=mmap, Wine maps a program's image from there wrongly: it dies at main.
    mount -t 9p -o "$nine_p,cache=loose" "$tag" "/host$folder" || finish "no share $tag at $folder"
done </run-folder/shares
mkdir -p /host/run/velmora-vm
mount --bind /run-folder /host/run/velmora-vm

# A KVM guest may lack 32-bit mode where its host kernel does; TCG always has it.
if [ "$accel" = kvm ] && ! why=$(chroot /host python3 "$probe"); then
    finish "no-32-bit-code: $why"
fi
chroot /host /bin/sh /run/velmora-vm/command </dev/null >"$(port velmora.out)" 2>"$(port velmora.err)"
finish "exit $?"
