#!/usr/bin/env bash
# Brings every build and test dependency of Glanzwerk onto a Debian 12 machine.
# Idempotent: packages already present are skipped, so a second run is quick.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git patch
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev zlib1g-dev libpng-dev libjpeg-dev
    libasound2-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
    libxcomposite-dev libfreetype-dev libfontconfig1-dev
    googletest libgtest-dev libebur128-dev
    libsoxr-dev rapidjson-dev
    # The signal path's wide forms: one source compiled for every SIMD target, chosen at run time.
    libhwy-dev
    # Song decoding: MP3 (with its encoder delay and padding) and FLAC frame by frame.
    libmpg123-dev
    # Tests only: MP3 files written by the tests themselves, with and without an info header.
    libmp3lame-dev
    # Tests only: ffmpeg's decode is the length a stream that changes format midway must give.
    ffmpeg
    # Tests only: a network share that stops answering, as a FUSE file system the tests serve.
    libfuse3-dev fuse3
    xvfb xauth fonts-dejavu-core fonts-open-sans
    # xdpyinfo: whether a display named in DISPLAY answers (the start script's own display otherwise).
    x11-utils
    clang
    # Links the programs and tests in a fraction of GNU ld's time.
    lld
    # The end-to-end test of the real window: clicks through XTEST and screenshots of the display.
    xdotool scrot
)
# Node.js only drives the MCP client test; a Node from another source (with its own npm) is fine.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    packages+=(nodejs npm)
fi

# One query for all packages keeps the usual case, everything present, quick.
declare -A installed=()
while read -r name status; do
    [ "$status" = "install ok installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null || true)

missing=()
for p in "${packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "Fehlende Pakete: ${missing[*]} (bitte als root ausführen)" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi

# Everything goes to standard error: callers read the build folder from standard output.
echo "Installiere: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# Another package manager (an update running in the background, say) may hold the lock: wait for it.
apt_options=(-q -o DPkg::Lock::Timeout=1800)
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" update >&2
"${sudo_cmd[@]}" apt-get "${apt_options[@]}" install -y --no-install-recommends "${missing[@]}" >&2
