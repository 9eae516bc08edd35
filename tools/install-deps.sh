#!/bin/sh
# Installs what a fresh Debian machine lacks for building and testing, idempotently.
set -eu

PACKAGES="cmake python3 g++-mingw-w64-i686 g++-mingw-w64-x86-64 wine wine64 gcab googletest locales debootstrap"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: needs root (apt-get, debootstrap, chroot): run it as root" >&2; exit 1; }
    SUDO="sudo"
fi

install_missing() {  # PACKAGE...
    missing=""
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing="$missing $package"
    done
    [ -n "$missing" ] || return 0
    echo "installing:$missing"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

install_missing $PACKAGES

# Wine falls back to English without a word when the locale is not generated.
for locale in $(awk '!/^#/ && NF { print $1 ".UTF-8" }' "$(dirname "$0")/locales"); do
    if ! locale -a 2>/dev/null | grep -qi "^$(echo "$locale" | sed 's/UTF-8/utf8/')\$"; then
        $SUDO sed -i "s/^# *\($locale UTF-8\)/\1/" /etc/locale.gen
        grep -q "^$locale UTF-8" /etc/locale.gen || echo "$locale UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        need_locale_gen=1
    fi
done
[ -z "${need_locale_gen:-}" ] || $SUDO locale-gen >/dev/null

# The WoW64 Wine that runs the 32-bit release lives in a Debian sid root of its own.
# Where the kernel runs no 32-bit code (or with VELMORA_WOW64=emulated), an emulated
# machine whose kernel does runs it: qemu boots a kit of a Debian kernel, a busybox
# initramfs and an image of the root (tools/wow64-boot-kit.sh).
$SUDO sh "$(dirname "$0")/wow64-root.sh" ensure
if [ "${VELMORA_WOW64:-}" = emulated ] || ! python3 "$(dirname "$0")/../cmake/wow64/runs-32-bit-code.py" >/dev/null; then
    install_missing qemu-system-x86 busybox-static e2fsprogs
    $SUDO sh "$(dirname "$0")/wow64-boot-kit.sh" ensure
fi
