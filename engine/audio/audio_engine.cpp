// SDL2_mixer behind the engine's sound calls: a cache of decoded effects and streamed music by
// resource name, and effect ids that stay valid only while their sound plays.
#include "engine/audio/audio_engine.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <climits>

#include "engine/app/file_utils.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Plays music and effects through SDL_mixer, loading each sound by resource name on first use and
// keeping it until close() or, for effects, unloadEffect(). open() has to succeed before anything
// sounds; open_ records that, and while it is false the play calls return at once. playEffect()
// writes a new id into channelIds_ at the channel the mixer picked, and channelOf() turns an id
// back into that channel for stopping and querying. The volumes are kept apart from the device, so
// open() can apply them again.
constexpr int kChannels = 16;

int mixerVolume(float volume) {
    return int(volume * MIX_MAX_VOLUME + 0.5f);
}

}  // namespace

AudioEngine& AudioEngine::instance() {
    // Never destroyed: static destruction order would otherwise run it after SDL is gone.
    static AudioEngine* engine = [] {
        auto* made = new AudioEngine();
        // The result is not checked: a failed open still leaves a usable, silent engine. Later
        // instance() calls do not try again, only an explicit open() does.
        made->open();
        return made;
    }();
    return *engine;
}

bool AudioEngine::open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logWarning("no audio device (%s); playing without sound", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        logWarning("cannot open the audio device on the %s driver (%s); playing without sound",
                   SDL_GetCurrentAudioDriver(), Mix_GetError());
        // Undoes the SDL_InitSubSystem above, so that a later open() starts from a balanced count.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // WAV needs no decoder library; the game's music and some effects are MP3.
    if ((Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG) & MIX_INIT_MP3) == 0) {
        logWarning("MP3 decoding is unavailable (%s); MP3 sounds will not play", Mix_GetError());
    }
    Mix_AllocateChannels(kChannels);
    // One slot for each mixer channel, indexed by channel number. 0 marks a slot with no effect
    // yet, which is why real ids start at 1.
    channelIds_.assign(kChannels, 0);
    open_ = true;
    Mix_VolumeMusic(mixerVolume(musicVolume_));
    Mix_Volume(-1, mixerVolume(effectsVolume_));
    return true;
}

void AudioEngine::close() {
    if (!open_) return;
    // Playback stops before the chunks and music are freed, and they are freed while the device is
    // still open, as SDL_mixer requires. nextEffectId_ is not reset, so an id from before close()
    // does not match a new effect soon after reopening.
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : effects_) {
        if (chunk) Mix_FreeChunk(chunk);
    }
    for (auto& [name, music] : musics_) {
        if (music) Mix_FreeMusic(music);
    }
    effects_.clear();
    musics_.clear();
    channelIds_.clear();
    musicPausedByPauseAll_ = false;
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

std::string AudioEngine::soundPath(std::string_view name, const char* kind) {
    FileUtils& files = FileUtils::instance();
    std::string path = files.fullPath(name);
    // The game may switch the file notice off; a sound that cannot play is still worth a line.
    if (path.empty() && !files.missingFileNotice()) {
        // A string_view need not end in a zero byte, so its length is passed as the precision.
        logWarning("%s \"%.*s\" not found", kind, int(name.size()), name.data());
    }
    return path;
}

Mix_Chunk* AudioEngine::effect(std::string_view name) {
    if (const auto it = effects_.find(name); it != effects_.end()) return it->second;
    Mix_Chunk* chunk = nullptr;
    if (const std::string path = soundPath(name, "sound effect"); !path.empty()) {
        chunk = Mix_LoadWAV(path.c_str());
        if (!chunk) logWarning("sound effect %s cannot be decoded: %s", path.c_str(), Mix_GetError());
    }
    // A failed load is stored too, as null. unloadEffect() drops that entry, and the next request
    // then tries the file again.
    effects_.emplace(std::string(name), chunk);
    return chunk;
}

_Mix_Music* AudioEngine::music(std::string_view name) {
    if (const auto it = musics_.find(name); it != musics_.end()) return it->second;
    Mix_Music* music = nullptr;
    std::string path;
#ifdef __EMSCRIPTEN__
    // The web build's MP3 decoder (SDL_mixer's built-in dr_mp3) ignores the encoder's gapless
    // tag and adds some 50 ms of silence at every loop; the site carries the music as Ogg Vorbis
    // too, whose length is exact.
    if (name.ends_with(".mp3")) {
        const std::string ogg = std::string(name.substr(0, name.size() - 4)) + ".ogg";
        path = FileUtils::instance().fullPath(ogg);
    }
#endif
    if (path.empty()) path = soundPath(name, "music");
    if (!path.empty()) {
        music = Mix_LoadMUS(path.c_str());
        if (!music) logWarning("music %s cannot be decoded: %s", path.c_str(), Mix_GetError());
    }
    musics_.emplace(std::string(name), music);
    return music;
}

void AudioEngine::preloadMusic(std::string_view name) {
    if (open_) music(name);
}

void AudioEngine::playMusic(std::string_view name, bool loop) {
    if (!open_) return;
    Mix_Music* piece = music(name);
    if (!piece) return;
    // SDL_mixer counts plays, not repeats: 1 plays once, -1 forever.
    if (Mix_PlayMusic(piece, loop ? -1 : 1) != 0) {
        logWarning("music \"%.*s\" cannot start: %s", int(name.size()), name.data(), Mix_GetError());
        return;
    }
    // A new piece plays even if the last one was paused.
    Mix_ResumeMusic();
    musicPausedByPauseAll_ = false;
}

void AudioEngine::stopMusic() {
    if (!open_) return;
    Mix_HaltMusic();
    musicPausedByPauseAll_ = false;
}

void AudioEngine::pauseMusic() {
    if (open_) Mix_PauseMusic();
}

void AudioEngine::resumeMusic() {
    if (open_) Mix_ResumeMusic();
}

bool AudioEngine::isMusicPlaying() const {
    return open_ && Mix_PlayingMusic() && !Mix_PausedMusic();
}

void AudioEngine::setMusicVolume(float volume) {
    musicVolume_ = std::clamp(volume, 0.f, 1.f);
    if (open_) Mix_VolumeMusic(mixerVolume(musicVolume_));
}

void AudioEngine::preloadEffect(std::string_view name) {
    if (open_) effect(name);
}

void AudioEngine::unloadEffect(std::string_view name) {
    const auto it = effects_.find(name);
    if (it == effects_.end()) return;
    // Freeing a chunk halts the channels that play it.
    if (it->second) Mix_FreeChunk(it->second);
    effects_.erase(it);
}

int AudioEngine::playEffect(std::string_view name, bool loop) {
    if (!open_) return 0;
    Mix_Chunk* chunk = effect(name);
    if (!chunk) return 0;
    // Here the count is of repeats, unlike for music: 0 plays once. Channel -1 lets the mixer pick
    // a free one.
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= int(channelIds_.size())) return 0;
    const int id = nextEffectId_;
    // Wraps to 1 rather than overflowing, so an id is never 0 or negative; channelOf() rejects
    // both.
    nextEffectId_ = nextEffectId_ == INT_MAX ? 1 : nextEffectId_ + 1;
    channelIds_[size_t(channel)] = id;
    return id;
}

int AudioEngine::channelOf(int id) const {
    if (!open_ || id <= 0) return -1;
    for (size_t channel = 0; channel < channelIds_.size(); ++channel) {
        // The slot keeps its id after the sound ends, so the mixer has to confirm the channel is
        // still in use. A paused channel counts as in use.
        if (channelIds_[channel] == id) return Mix_Playing(int(channel)) ? int(channel) : -1;
    }
    return -1;
}

void AudioEngine::stopEffect(int id) {
    if (const int channel = channelOf(id); channel >= 0) Mix_HaltChannel(channel);
}

bool AudioEngine::isEffectPlaying(int id) const {
    return channelOf(id) >= 0;
}

void AudioEngine::stopAllEffects() {
    if (open_) Mix_HaltChannel(-1);
}

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = std::clamp(volume, 0.f, 1.f);
    if (open_) Mix_Volume(-1, mixerVolume(effectsVolume_));
}

void AudioEngine::pauseAll() {
    if (!open_) return;
    // Noted before pausing, since isMusicPlaying() is false afterwards.
    musicPausedByPauseAll_ = isMusicPlaying();
    if (musicPausedByPauseAll_) Mix_PauseMusic();
    Mix_Pause(-1);
}

void AudioEngine::resumeAll() {
    if (!open_) return;
    Mix_Resume(-1);
    if (musicPausedByPauseAll_) Mix_ResumeMusic();
    musicPausedByPauseAll_ = false;
}

}  // namespace engine
