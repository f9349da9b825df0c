#!/usr/bin/env bash
# Installs the Debian packages the build and tests need, only when one is missing.
# Sourced by test.sh and run.sh; needs root on a fresh Debian 12 machine.
ONDREL_PACKAGES=(
  build-essential cmake ninja-build ccache lld pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  zlib1g-dev libpng-dev liblz4-dev liblzma-dev libxxhash-dev libgc-dev
  libegl-dev libgles-dev libegl1-mesa-dev libgles2-mesa-dev libgl1-mesa-dri
  libx11-dev xvfb xauth xdotool python3
  libastcenc-dev astcenc libstb-dev libsparsehash-dev
  libbox2d-dev libpolyclipping-dev rapidjson-dev libbullet-dev
  unicode-data
  libfontconfig-dev fontconfig fonts-dejavu-core fonts-dejavu-extra libfreetype-dev fonts-liberation2
  libpcre2-dev libexpat1-dev
  glslang-tools
  libcurl4-openssl-dev ca-certificates openssl libssl-dev
  libsndfile1-dev libvorbis-dev libogg-dev libasound2-dev
  libavformat-dev libavcodec-dev libswscale-dev libswresample-dev
  sox libsox-fmt-mp3 vorbis-tools ffmpeg
  # Tests only: numpy's FFT peak of the audio kit's rendered tone.
  python3-numpy
  # Tests only: the outside references for the legacy animation's curve identities (xxhash) and
  # sampled curve values (scipy's Hermite spline).
  python3-xxhash python3-scipy
  # Tests only: the outside reference for the online services' device summary hash (xxhsum).
  xxhash
  # Tests only: the outside reference for the camera matrices (header-only, never linked).
  libglm-dev
)

ondrel_ensure_packages()
{
    local missing=()
    local pkg
    for pkg in "${ONDREL_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q "${missing[@]}"
}
