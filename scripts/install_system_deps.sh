#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# only when one of them is missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config git patch nodejs npm
          libpcre2-dev libre2-dev libicu-dev libtbb-dev librust-blake3-dev
          python3-dev python3-pytest python3-pip python3-venv python3-setuptools python3-wheel
          python3-yaml libgtest-dev libbenchmark-dev clang-14 libclang-rt-14-dev
          locales-all)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# node and npm may come from outside Debian's packages; accept them when present.
if command -v node >/dev/null && command -v npm >/dev/null; then
  missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
fi
read -r -a missing <<< "${missing[*]}"
[ ${#missing[@]} -eq 0 ] && exit 0
echo "install_system_deps: installing ${missing[*]}"
sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
