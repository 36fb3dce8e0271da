#!/usr/bin/env bash
# The music loop's seam as the web build decodes it: SDL2_mixer 2.6.2 from the same Debian source
# the web build uses, built for this machine with only its built-in decoders (dr_mp3, stb_vorbis),
# loaded in place of the system's (which decodes MP3 with libmpg123) under the desktop test
# MusicLoop.*: once with game.mp3, once with the game.ogg the site carries (bench/README.md).
#   bash bench/music_loop_drmp3.sh [BUILD_DIR]     (needs bash scripts/web-libs to have run)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cache=${EYECLINIC_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/eyeclinic-web}
src=$(ls -d "$cache"/src/libsdl2-mixer-2.6.2*/unpacked 2>/dev/null | tail -n 1)
[ -n "$src" ] || { echo "music_loop_drmp3: no SDL2_mixer 2.6.2 source in $cache (bash scripts/web-libs)" >&2; exit 2; }
out=$cache/native-mixer-drmp3
if [ ! -f "$out/lib/libSDL2_mixer-2.0.so.0" ]; then
  cmake -S "$src" -B "$out/build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$out" -DBUILD_SHARED_LIBS=ON \
    -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON \
    -DSDL2MIXER_MP3_MPG123=OFF -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_FLAC=OFF \
    -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF -DSDL2MIXER_CMD=OFF -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
  cmake --build "$out/build" -j "$(nproc)" >/dev/null
  cmake --install "$out/build" >/dev/null
fi
music=$(mktemp -d)
trap 'rm -rf "$music"' EXIT
cp -r "$build/res/." "$music/"
python3 -c "import sys; sys.path.insert(0, 'tools'); import sounds; sounds.make('assets/sounds/game.tune', '$music/game.ogg')"
for file in game.mp3 game.ogg; do
  echo "music_loop_drmp3: $file through SDL2_mixer's built-in decoders"
  EYECLINIC_RES=$music EYECLINIC_MUSIC=$file LD_LIBRARY_PATH=$out/lib SDL_VIDEODRIVER=offscreen \
    "$build/tests/engine_tests" --gtest_filter='MusicLoop*' 2>&1 | grep -E '^music loop|OK|FAILED  \]' | head -n 2 || true
done
