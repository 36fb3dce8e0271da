// Background music and sound effects on SDL2_mixer. Without an audio device the game plays on
// silently: open() logs one line and every call after it is a harmless no-op.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

class AudioEngine {
public:
    // The shared engine; its device is opened on first use.
    // It lives until the process ends; call close() before SDL_Quit.
    static AudioEngine& instance();
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    // Opens the audio device (again after close()). False, with one log line, when there is none;
    // the engine is then silent until the next open().
    bool open();
    // Stops every sound, frees what was loaded and gives the device back.
    void close();
    bool isSilent() const { return !open_; }

    // Music: one piece at a time, streamed from a resource by name.
    void preloadMusic(std::string_view name);
    void playMusic(std::string_view name, bool loop = true);
    void stopMusic();
    void pauseMusic();
    void resumeMusic();
    // Playing and not paused.
    bool isMusicPlaying() const;
    // 0..1, clamped; kept while silent so it applies once sound is back.
    void setMusicVolume(float volume);
    float musicVolume() const { return musicVolume_; }

    // Effects: decoded once and kept; several can play at once.
    void preloadEffect(std::string_view name);
    void unloadEffect(std::string_view name);
    // An id for stopEffect, or 0 when nothing plays (silent, bad file, every channel busy).
    int playEffect(std::string_view name, bool loop = false);
    // An id that has finished, or whose channel now plays a later effect, is ignored.
    void stopEffect(int id);
    bool isEffectPlaying(int id) const;
    void stopAllEffects();
    void setEffectsVolume(float volume);
    float effectsVolume() const { return effectsVolume_; }

    // Going to the background and back: pauses what is playing, then resumes exactly that (music
    // the game had paused itself stays paused).
    void pauseAll();
    void resumeAll();

private:
    AudioEngine() = default;
    Mix_Chunk* effect(std::string_view name);
    _Mix_Music* music(std::string_view name);
    // The resource path, or empty after one log line for this name.
    std::string soundPath(std::string_view name, const char* kind);
    int channelOf(int id) const;

    bool open_ = false;
    float musicVolume_ = 1;
    float effectsVolume_ = 1;
    bool musicPausedByPauseAll_ = false;
    int nextEffectId_ = 1;
    // Null entries are files that failed to load, so each bad file is reported only once.
    std::map<std::string, Mix_Chunk*, std::less<>> effects_;
    std::map<std::string, _Mix_Music*, std::less<>> musics_;
    // The effect id last started on each mixer channel.
    std::vector<int> channelIds_;
};

}  // namespace engine
