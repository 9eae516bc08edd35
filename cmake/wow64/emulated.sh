#!/bin/sh
# Runs a command in a session (session.sh) inside an emulated x86_64 machine, for a
# kernel that runs no 32-bit code, where the WoW64 Wine cannot start a 32-bit program:
#   cmake/wow64/emulated.sh COMMAND [ARG...]
# qemu boots the kit of tools/wow64-boot-kit.sh; the guest sees this machine's root
# read-only, the sid root from its image (changes thrown away), and the checkout and
# the folders of VELMORA_WOW64_BIND writable at their own paths, so that Z:\ paths
# agree and results land here. The command runs as root in the current folder with
# the caller's environment, but DISPLAY (the guest has no screen), and
# VELMORA_WOW64_MACHINE says which machine ran it. Its output, exit status and
# end come back here. The whole run is bounded by VELMORA_WOW64_TIME_LIMIT seconds
# (default 1800): past it the machine is stopped and the command fails with 124.
# KVM serves where /dev/kvm is usable and its guest runs 32-bit code (the guest asks
# the probe); else qemu's TCG emulates the CPU. VELMORA_WOW64_ACCEL=tcg skips KVM.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(cd "$here/../.." && pwd)
limit=${VELMORA_WOW64_TIME_LIMIT:-1800}
memory=${VELMORA_WOW64_MEMORY:-3G}

fail() {
    echo "wow64 emulated: $*" >&2
    exit 1
}

[ "$(id -u)" -eq 0 ] || fail "needs root (the guest writes the checkout as root): run as root or with sudo"
[ $# -gt 0 ] || fail "no command given"
kit=$(sh "$checkout/tools/wow64-boot-kit.sh" path)
sh "$checkout/tools/wow64-boot-kit.sh" check || exit 1
root=$(sh "$checkout/tools/wow64-root.sh" path)

run=$(mktemp -d /tmp/velmora-vm.XXXXXX)
machine_pid=""
cleanup() {
    [ -z "$machine_pid" ] || kill "$machine_pid" 2>/dev/null || true
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The shares: the checkout and the bound folders, each once.
: >"$run/shares"
count=0
IFS=:
for folder in $checkout ${VELMORA_WOW64_BIND:-}; do
    [ -d "$folder" ] || continue
    cut -d' ' -f2- "$run/shares" | grep -qxF "$folder" && continue
    count=$((count + 1))
    echo "share$count $folder" >>"$run/shares"
done
unset IFS

# The command, in a script for the guest's shell: the arguments travel as variables,
# which export -p quotes exactly, whatever bytes they hold.
index=0
for argument in "$@"; do
    index=$((index + 1))
    export "VELMORA_VM_ARG_$index=$argument"
done
(
    unset DISPLAY XAUTHORITY WAYLAND_DISPLAY VELMORA_WOW64_SESSION
    export VELMORA_WOW64=native
    export VELMORA_VM_SESSION="$here/session.sh"
    export -p
) >"$run/command"
cat >>"$run/command" <<EOF
set --
index=1
while [ \$index -le $index ]; do
    eval "set -- \"\\\$@\" \"\\\$VELMORA_VM_ARG_\$index\""
    unset "VELMORA_VM_ARG_\$index"
    index=\$((index + 1))
done
cd "\$PWD" 2>/dev/null || cd /
exec "\$VELMORA_VM_SESSION" "\$@"
EOF

# KVM's answer on this machine, kept beside the kit: where its guest did not start or
# ran no 32-bit code, later runs go to TCG at once.
kvm_verdict=$kit/kvm-verdict
this_host="$(uname -r) $(qemu-system-x86_64 --version | head -1)"

kvm_is_worth_trying() {
    [ "${VELMORA_WOW64_ACCEL:-}" != tcg ] && [ -c /dev/kvm ] && [ -r /dev/kvm ] && [ -w /dev/kvm ] &&
        [ "$(head -1 "$kvm_verdict" 2>/dev/null)" != "$this_host" ]
}

kvm_refused() {  # WHY
    printf '%s\n%s\n' "$this_host" "$1" >"$kvm_verdict"
    echo "wow64 emulated: KVM does not serve here ($1): qemu emulates the CPU (TCG)" >&2
}

# Whether process PID runs (and is no zombie yet).
is_running() {  # PID
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)
    [ -n "$state" ] && [ "$state" != Z ]
}

# Boots the machine once: ACCEL is kvm or tcg. The status file tells how it ended.
boot() {  # ACCEL
    accel=$1
    case $accel in
    # qemu64 under TCG: with -cpu max (emulated SMAP) every Wine process dies at its first
    # return to user mode, and it is faster; one vCPU is about as fast as two there.
    tcg) cpu="-accel tcg -cpu qemu64 -smp 1" machine="qemu TCG" ;;
    kvm) cpu="-accel kvm -cpu host -smp $(nproc)" machine="qemu KVM" ;;
    esac
    [ "$accel" = kvm ] || [ "$(head -1 "$kvm_verdict" 2>/dev/null)" != "$this_host" ] ||
        machine="$machine (KVM: $(sed -n 2p "$kvm_verdict"))"
    printf 'root=%s\nprobe=%s\naccel=%s\n' "$root" "$here/runs-32-bit-code.py" "$accel" >"$run/machine"
    sed -i '/^export VELMORA_WOW64_MACHINE=/d' "$run/command"
    sed -i "1i export VELMORA_WOW64_MACHINE='$machine'" "$run/command"
    rm -f "$run/status" "$run/booted" "$run/out" "$run/err"
    mkfifo "$run/out" "$run/err"
    # Held open here as well, so that the readers end even when qemu never opens them.
    exec 3<>"$run/out" 4<>"$run/err"
    cat "$run/out" 3>&- 4>&- &
    readers="$!"
    cat "$run/err" 3>&- 4>&- >&2 &
    readers="$readers $!"
    set -- -nodefaults -no-user-config -display none -no-reboot -m "$memory" $cpu \
        -kernel "$kit/vmlinuz" -initrd "$kit/initrd.gz" \
        -append "console=ttyS0 panic=-1 mitigations=off" \
        -chardev "file,id=console,path=$run/console" -serial chardev:console \
        -drive "file=$kit/root.img,if=virtio,format=raw,snapshot=on" \
        -fsdev "local,id=host,path=/,security_model=passthrough,readonly=on,multidevs=remap" \
        -device virtio-9p-pci,fsdev=host,mount_tag=host \
        -fsdev "local,id=run,path=$run,security_model=passthrough" \
        -device virtio-9p-pci,fsdev=run,mount_tag=run \
        -device virtio-rng-pci -device virtio-serial-pci \
        -chardev "file,id=out,path=$run/out" -device virtserialport,chardev=out,name=velmora.out \
        -chardev "file,id=err,path=$run/err" -device virtserialport,chardev=err,name=velmora.err
    while read -r tag folder; do
        set -- "$@" -fsdev "local,id=$tag,path=$folder,security_model=passthrough,multidevs=remap" \
            -device "virtio-9p-pci,fsdev=$tag,mount_tag=$tag"
    done <"$run/shares"
    timeout --kill-after=10 "$limit" qemu-system-x86_64 "$@" </dev/null 3>&- 4>&- &
    machine_pid=$!
    # A KVM that cannot run this guest may hang it before its first line.
    if [ "$accel" = kvm ]; then
        waited=0
        while [ ! -f "$run/booted" ] && is_running "$machine_pid" && [ $waited -lt 60 ]; do
            sleep 0.5
            waited=$((waited + 1))
        done
        [ -f "$run/booted" ] || kill "$machine_pid" 2>/dev/null || true
    fi
    qemu_status=0
    wait "$machine_pid" || qemu_status=$?
    machine_pid=""
    exec 3>&- 4>&-
    wait $readers
}

if kvm_is_worth_trying; then
    boot kvm
    if [ ! -f "$run/booted" ]; then
        kvm_refused "its guest did not start within 30 s"
        boot tcg
    elif grep -q '^no-32-bit-code' "$run/status" 2>/dev/null; then
        kvm_refused "its guest runs no 32-bit code"
        boot tcg
    fi
else
    boot tcg
fi

status=$(cat "$run/status" 2>/dev/null || true)
case "$status" in
"exit "*) exit "${status#exit }" ;;
esac
if [ "$qemu_status" -eq 124 ] || [ "$qemu_status" -eq 137 ]; then
    echo "wow64 emulated: stopped the machine after its time limit of $limit s (VELMORA_WOW64_TIME_LIMIT)" >&2
    exit 124
fi
echo "wow64 emulated: the machine ended without the command's status (${status:-qemu exit $qemu_status}); its console:" >&2
tail -20 "$run/console" >&2 2>/dev/null || true
exit 125
