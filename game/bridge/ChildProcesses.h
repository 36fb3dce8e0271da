// Programs started with an argument list (never through a shell) and reaped from the game thread
// at the start of each frame, so neither a slow program nor a finished one (a zombie) holds the
// game up. Desktop only; game thread only, like every bridge call.
#pragma once

#ifndef __EMSCRIPTEN__

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class ChildProcesses {
public:
    // Told the exit code on the game thread; -1 when the program died from a signal.
    using ExitHandler = std::function<void(int exitCode)>;

    // Starts argv[0], looked up on PATH, with exactly these arguments and no standard input.
    // False with the reason in `error` when it cannot start (a missing program, say).
    static bool spawn(const std::vector<std::string>& argv, ExitHandler onExit = {}, std::string* error = nullptr);
    // Collects the children that have finished and calls their handlers; re-arms itself for the
    // next frame while any is still running.
    static void reap();
    static size_t running();

    // Runs a quick query program to its end and returns its standard output; empty when it cannot
    // start, fails, or takes longer than `timeoutMs` (then it is killed).
    static std::string readOutput(const std::vector<std::string>& argv, int timeoutMs = 2000);
};

#endif  // __EMSCRIPTEN__
