#!/bin/bash
# A screen of the game in a real window on a virtual X display (Xvfb has no vsync): frames drawn
# per second (SDL_GL_SwapWindow calls, counted by a preloaded shim) and CPU cores used, measured
# over a few seconds once start-up is over.
# Usage: bench/idle_window.sh [--screen SCREEN] [--stroke] [--settle S] [PROGRAM [SECONDS [WxH]]]
#   (defaults: the title, build/eyeclinic 5 640x960, 1 s settling)
#   --screen SCREEN  the scripted player plays to that screen first (--autoplay --stop-at SCREEN
#                    --stay) and the game is measured waiting there
#   --stroke         meanwhile a mouse button is held and the pointer drawn across the middle of
#                    the window, 200 moves a stroke, one a frame (needs xdotool)
set -eu
screen="" stroke=0 settle=1
while [ $# -gt 0 ]; do
    case "$1" in
        --screen) screen=$2; shift 2 ;;
        --stroke) stroke=1; shift ;;
        --settle) settle=$2; shift 2 ;;
        --*) echo "usage: bench/idle_window.sh [--screen SCREEN] [--stroke] [--settle S] [PROGRAM [SECONDS [WxH]]]" >&2; exit 2 ;;
        *) break ;;
    esac
done
program=$(realpath "${1:-build/eyeclinic}")
seconds=${2:-5}
size=${3:-640x960}
export EYECLINIC_RES=${EYECLINIC_RES:-$(dirname "$program")/res}
if [ "$stroke" = 1 ] && ! command -v xdotool >/dev/null; then echo "--stroke needs xdotool" >&2; exit 2; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The count lives in a file mapped by the program, so it can be read while the program runs.
cat > "$work/swapcount.c" <<'SHIM'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
static volatile int64_t* swaps;
__attribute__((constructor)) static void map(void) {
    const char* file = getenv("SWAPCOUNT_FILE");
    int fd = file ? open(file, O_RDWR | O_CREAT, 0644) : -1;
    if (fd < 0 || ftruncate(fd, sizeof *swaps) != 0) return;
    void* p = mmap(NULL, sizeof *swaps, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) swaps = p;
    close(fd);
}
void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (swaps) ++*swaps;
    real(window);
}
/* A frame shown in part (glXCopySubBufferMESA, one call a changed box) counts once a frame. */
typedef void (*CopySub)(void*, unsigned long, int, int, int, int);
static CopySub realCopySub;
static int64_t lastCounted = -1;
static void countedCopySub(void* d, unsigned long w, int x, int y, int cx, int cy) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ms = (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
    /* Boxes of one frame come within a millisecond of each other; frames are 16 ms apart. */
    if (swaps && ms - lastCounted > 4) ++*swaps;
    lastCounted = ms;
    realCopySub(d, w, x, y, cx, cy);
}
void* SDL_GL_GetProcAddress(const char* name) {
    static void* (*real)(const char*);
    if (!real) real = (void* (*)(const char*))dlsym(RTLD_NEXT, "SDL_GL_GetProcAddress");
    void* f = real(name);
    if (f && strcmp(name, "glXCopySubBufferMESA") == 0) {
        realCopySub = (CopySub)f;
        return (void*)countedCopySub;
    }
    return f;
}
SHIM
gcc -shared -fPIC -O2 -o "$work/swapcount.so" "$work/swapcount.c" -ldl

export program seconds size work screen stroke settle
xvfb-run -a -s "-screen 0 1024x1280x24" bash -c '
    # CPU ticks (user + system) so far; the name in /proc/PID/stat may hold spaces.
    ticks() { sed "s/.*) //" "/proc/$1/stat" | awk "{print \$12 + \$13}"; }
    count() { od -An -t d8 "$work/swaps" | tr -d " "; }
    args=(--window "$size")
    [ -n "$screen" ] && args+=(--autoplay --stop-at "$screen" --stay)
    SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LD_PRELOAD="$work/swapcount.so" SWAPCOUNT_FILE="$work/swaps" \
        "$program" "${args[@]}" >"$work/out" 2>"$work/log" &
    pid=$!
    if [ -n "$screen" ]; then
        # The player plays there first, on its own clock.
        until grep -q "^finished" "$work/out"; do
            kill -0 $pid 2>/dev/null || { echo "the player did not reach $screen:"; cat "$work/out"; exit 1; }
            sleep 0.2
        done
    fi
    sleep "$settle"
    if [ "$stroke" = 1 ]; then
        # One finger on the canvas, moved back and forth across it: 200 moves a stroke.
        window=$(xdotool search --sync --pid $pid | head -1)
        w=${size%x*} h=${size#*x}
        ( while :; do
              xdotool mousemove --window "$window" $((w / 4)) $((h / 2)) mousedown 1
              for i in $(seq 0 199); do
                  x=$((w / 4 + (w / 2) * (i % 50) / 50)); y=$((h / 3 + (h / 3) * i / 200))
                  xdotool mousemove --window "$window" $x $y
                  sleep 0.016
              done
              xdotool mouseup 1
          done ) &
        mover=$!
        sleep 0.5
    fi
    t0=$(date +%s.%N) c0=$(ticks $pid) s0=$(count)
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(ticks $pid) s1=$(count)
    [ "$stroke" = 1 ] && { kill $mover; wait $mover 2>/dev/null || true; xdotool mouseup 1 || true; }
    kill -TERM $pid
    wait $pid || true
    grep -h "vsync" "$work/log" || true
    awk -v dt="$(echo "$t1 - $t0" | bc)" -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v hz="$(getconf CLK_TCK)" \
        "BEGIN { printf \"%.1f frames a second, %.3f cores, over %.1f s\\n\", s / dt, c / hz / dt, dt }"
'
