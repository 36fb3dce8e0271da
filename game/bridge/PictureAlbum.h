// The album as every platform shares it: how pictures are named (the "CAKE_PICTURE" counter),
// which saves are waiting for the platform's answer, and the pictures kept in the game's own
// folder when a save failed, which go into the album with the next save that gets through.
// Game thread only.
#pragma once

#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

class PictureAlbum {
public:
    static constexpr int kMaxPictureNumber = 1'000'000'000;

    // The number the next picture is named after: the counter (0 when absent), moved on past any
    // "<n>.png" still in the writable folder, so a kept picture's name is never used again. A
    // counter outside 0..kMaxPictureNumber (a hand-edited settings file) restarts from the first
    // free name (one log line; the counter keeps that number).
    static int nextNumber();

    // Hands the picture at `path` to the platform's album; its answer comes back through
    // didSave, in the order the saves were made.
    static void save(const std::string& path);
    // The platform's answer to the oldest save not yet answered. On success the counter moves
    // past that picture's number, the game's own copy of it goes, and the pictures kept by
    // earlier failures follow it into the album, one after another. On failure the picture stays
    // where it is, and the grown-up is told so (GrownUpMessages).
    static void didSave(int result);

    // The pictures kept in the writable folder: "<n>.png" that no save is waiting on, by number.
    static std::vector<std::filesystem::path> keptPictures();

    // Forgets waiting saves and what was sent (a fresh game process; tests).
    static void reset();

private:
    struct State {
        std::deque<std::string> waiting;
        // Kept pictures on their way into the album after a save got through.
        std::deque<std::filesystem::path> catchingUp;
        // Kept pictures already sent once in this run: a copy that cannot be removed is not
        // sent again and again.
        std::set<std::filesystem::path> sent;
    };
    static State& state();
    static void sendNextKept();
};
