// Plays the app's one-shot clips through SDL2_mixer: each play takes a free channel, so clicks in
// quick succession overlap instead of cutting each other off. Without an audio device the player
// stays silent (one warning) and the app runs on.
#pragma once

#include <filesystem>
#include <map>
#include <string>

struct Mix_Chunk;

namespace frontend {

class SoundPlayer {
public:
    SoundPlayer() = default;
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Opens the audio device; false (and a warning in the log) when there is none.
    bool Open();
    bool IsOpen() const { return open_; }
    // clip: relative to assets. Loaded on first use and kept.
    void Play(const std::filesystem::path& assets, const std::string& clip);

private:
    bool open_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace frontend
