#!/usr/bin/env bash
# scripts/deps.sh as a user who is not root meets it: a package that is
# missing is not installed but named, in the one line to run, with sudo
# where there is one and as root otherwise, after an apt-get update.
# Usage: deps_test.sh PATH/TO/scripts/deps.sh (CTest runs it as deps_hint_test).
set -u -o pipefail
deps=$(realpath -- "$1") || { echo "FAIL: no deps.sh at $1"; exit 1; }
scratch=$(mktemp -d) || exit 1
trap 'rm -rf -- "$scratch"' EXIT
chmod 755 "$scratch"
# A copy that the other user can read wherever the checkout is.
cp "$deps" "$scratch/deps.sh" && chmod 644 "$scratch/deps.sh"
deps="$scratch/deps.sh"
missing=morvilka-test-no-such-package
install="apt-get update && apt-get install -y --no-install-recommends $missing"

# Runs deps_install_missing as a user who is not root: nobody, when we are
# root; with PATH given as $1, so that sudo is there or not.
as_user() {
  local path=$1 script="source '$deps'; deps_install_missing $missing"
  if ((EUID == 0)); then
    setpriv --reuid=65534 --regid=65534 --clear-groups -- env -i PATH="$path" bash -c "$script"
  else
    env -i PATH="$path" bash -c "$script"
  fi
}

# A PATH of the tools deps.sh uses, and a sudo that asks for a password.
mkdir "$scratch/bin" "$scratch/with-sudo"
for tool in bash dpkg-query; do ln -s "$(command -v "$tool")" "$scratch/bin/$tool"; done
printf '#!/bin/sh\nexit 1\n' >"$scratch/with-sudo/sudo"
chmod 755 "$scratch/bin" "$scratch/with-sudo" "$scratch/with-sudo/sudo"

failed=0
check() {   # check WHAT PATH EXPECTED-LINE
  local said status
  said=$(as_user "$2" 2>&1)
  status=$?
  if ((status != 1)) || [[ "$said" != "$3" ]]; then
    echo "FAIL: $1: exit $status, said [$said], expected [$3]"
    failed=1
  fi
}
check "without sudo" "$scratch/bin" "deps.sh: missing packages; as root: $install"
check "with sudo" "$scratch/with-sudo:$scratch/bin" "deps.sh: missing packages; run: sudo sh -c '$install'"
exit "$failed"
