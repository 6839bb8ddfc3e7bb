#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail
packages=(
    qt6-base-dev qt6-webengine-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libpugixml-dev
    libzip-dev zipcmp zipmerge ziptool libsqlite3-dev unixodbc-dev unixodbc tdsodbc libgtest-dev
    libgmock-dev libbenchmark-dev libcpp-httplib-dev xvfb xauth fonts-wqy-microhei ninja-build ccache
    cmake g++ pkg-config strace desktop-file-utils zip unzip clang-format libglib2.0-dev
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
