/*
 * Loads a clip the first time it is played, keeps it by name and starts it on a free mixer
 * channel. Play does nothing until Open has brought up both SDL audio and the mixer.
 */
#include "frontend/sdl/sound_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/log.h"

namespace frontend {

namespace {
constexpr int kChannels = 16;  // a burst of taps, each its own voice
}

SoundPlayer::~SoundPlayer() {
    if (!open_) return;
    // Playback stops before the chunks are freed, and they are freed before the mixer closes.
    Mix_HaltChannel(-1);
    for (auto& [name, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SoundPlayer::Open() {
    if (open_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        engine::LogWarning(std::string("No audio: the sound is off in this window -> ") +
                           SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        engine::LogWarning(std::string("No audio device: the sound is off in this window -> ") +
                           Mix_GetError());
        // The destructor skips a player that never opened, so the subsystem is given back here.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    return true;
}

void SoundPlayer::Play(const std::filesystem::path& assets, const std::string& clip) {
    if (!open_ || clip.empty()) return;
    auto it = chunks_.find(clip);
    if (it == chunks_.end()) {
        const std::filesystem::path file = assets / clip;
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk)
            engine::LogWarning("Sound could not be loaded -> " + file.string() + ": " +
                               Mix_GetError());
        // A failed load is stored as null, so a bad clip is tried and warned about once.
        it = chunks_.emplace(clip, chunk).first;
    }
    if (it->second)
        Mix_PlayChannel(-1, it->second, 0);  // -1: any free channel; none free drops the tap
}

}  // namespace frontend
