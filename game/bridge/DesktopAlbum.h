// The desktop's album: a folder under the user's Pictures folder that pictures are copied into
// under hidden temporary names first, so a half-written picture never shows and nothing is ever
// overwritten. Desktop only.
#pragma once

#ifndef __EMSCRIPTEN__

#include <filesystem>
#include <string_view>

class DesktopAlbum {
public:
    static constexpr const char* kAlbumFolderName = "Eye Clinic";

    // The folder holding the album folder: the one set here, else $EYECLINIC_PICTURES_DIR, else
    // the desktop's Pictures folder (xdg-user-dir, $XDG_PICTURES_DIR, ~/Pictures; without any
    // home, Pictures in the game's private data folder). Empty when there is none.
    void setPicturesFolder(std::filesystem::path folder) { pictures_ = std::move(folder); }
    std::filesystem::path picturesFolder() const;
    // Where pictures go: the one set here (self-play's own, --album), else <Pictures>/Eye Clinic.
    void setAlbumFolder(std::filesystem::path folder) { album_ = std::move(folder); }
    std::filesystem::path albumFolder() const;

    // Copies the PNG at `source` into the album folder as "<stem>.png", or "<stem>-1.png" and so
    // on when that name is taken; nothing is ever overwritten. The stem is the source's own
    // unless given. The new file, or empty with one log line naming the file and the fault.
    // Before its first copy the album sweeps its folder (removeStaleCopies).
    std::filesystem::path copyToAlbum(const std::filesystem::path& source, std::string_view stem = {}) const;
    // Removes the hidden copies a save cut short (the game killed mid-copy) left in `folder`:
    // only the names copyToAlbum writes, from a process that is gone, last written before this
    // process started. Pictures and other files are never touched. The number removed.
    static int removeStaleCopies(const std::filesystem::path& folder);

private:
    std::filesystem::path pictures_;
    std::filesystem::path album_;
    mutable bool swept_ = false;
};

#endif  // __EMSCRIPTEN__
