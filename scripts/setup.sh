#!/usr/bin/env bash
# Installs every Debian package the build, tests, fuzzers, benchmarks and the
# simulator need. Idempotent: quiet when everything is present, and runs
# apt-get update only when something is missing.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  liblz4-dev lz4
  libssl-dev openssl
  libgtest-dev libgmock-dev
  libbenchmark-dev
  clang-14 libclang-rt-14-dev
  python3 python3-msgpack
  libmsgpack-dev
  nlohmann-json3-dev
  binutils
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=""
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -qq
  $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
