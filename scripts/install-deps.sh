#!/usr/bin/env bash
# Installs the Debian packages listed in the given files (default:
# debian-packages.txt beside this script) that are not installed yet.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
lists=("$@")
[ ${#lists[@]} -gt 0 ] || lists=("$here/debian-packages.txt")

# A line is a package, or "PACKAGE command:NAME" for a package whose
# command may come from another (Node.js's own packages bundle npm, and
# conflict with Debian's): present where NAME is on the PATH.
wanted=$(grep -hv '^\s*\(#\|$\)' "${lists[@]}" | sort -u)
missing=()
while read -r package provides; do
    if [ -n "$provides" ] && command -v "${provides#command:}" >/dev/null; then
        continue
    fi
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done <<<"$wanted"
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
    # env, so that the non-interactive front end survives sudo's cleaned environment.
    sudo=(sudo env DEBIAN_FRONTEND=noninteractive)
fi
echo "install-deps: installing ${missing[*]}" >&2
for package in "${missing[@]}"; do
    architecture="${package#*:}"
    if [ "$architecture" != "$package" ] && ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
        "${sudo[@]}" dpkg --add-architecture "$architecture"
    fi
done
export DEBIAN_FRONTEND=noninteractive
# A fresh machine often has another package manager (unattended upgrades, a
# first-boot update) holding dpkg's lock: wait for it rather than fail.
lock_wait=(-o DPkg::Lock::Timeout="${APT_LOCK_TIMEOUT:-600}")
if fuser /var/lib/dpkg/lock-frontend /var/lib/apt/lists/lock >/dev/null 2>&1; then
    echo "install-deps: another package manager holds the lock; waiting for it (up to ${APT_LOCK_TIMEOUT:-600} s)" >&2
fi
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! { "${sudo[@]}" apt-get "${lock_wait[@]}" update -qq &&
       "${sudo[@]}" apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed" >&2
    exit 1
fi
