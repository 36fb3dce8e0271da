#!/bin/bash
# The idle title screen in a real window on a virtual X display (Xvfb has no vsync): frames drawn
# per second (SDL_GL_SwapWindow calls, counted by a preloaded shim) and CPU cores used, measured
# over a few seconds once start-up is over.
# Usage: bench/idle_window.sh [PROGRAM [SECONDS [WxH]]]   (defaults: build/eyeclinic 5 640x960)
set -eu
program=$(realpath "${1:-build/eyeclinic}")
seconds=${2:-5}
size=${3:-640x960}
export EYECLINIC_RES=${EYECLINIC_RES:-$(dirname "$program")/res}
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
SHIM
gcc -shared -fPIC -O2 -o "$work/swapcount.so" "$work/swapcount.c" -ldl

export program seconds size work
xvfb-run -a -s "-screen 0 1024x1280x24" bash -c '
    # CPU ticks (user + system) so far; the name in /proc/PID/stat may hold spaces.
    ticks() { sed "s/.*) //" "/proc/$1/stat" | awk "{print \$12 + \$13}"; }
    count() { od -An -t d8 "$work/swaps" | tr -d " "; }
    SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=x11 LD_PRELOAD="$work/swapcount.so" SWAPCOUNT_FILE="$work/swaps" \
        "$program" --window "$size" 2>"$work/log" &
    pid=$!
    sleep 1
    t0=$(date +%s.%N) c0=$(ticks $pid) s0=$(count)
    sleep "$seconds"
    t1=$(date +%s.%N) c1=$(ticks $pid) s1=$(count)
    kill -TERM $pid
    wait $pid || true
    grep -h "vsync" "$work/log" || true
    awk -v t="$t1-$t0" -v dt="$(echo "$t1 - $t0" | bc)" -v c="$((c1 - c0))" -v s="$((s1 - s0))" -v hz="$(getconf CLK_TCK)" \
        "BEGIN { printf \"%.1f frames a second, %.2f cores, over %.1f s\\n\", s / dt, c / hz / dt, dt }"
'
