// Audio on Windows: the music file played once through the multimedia MCI command strings.
#include "platform/audio.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
constexpr std::uint32_t interface_version = 0x02040000u;
// The one stream this layer plays, under a fixed MCI alias.
constexpr std::uint32_t music_stream = 1;
constexpr const char* open_format = "open \"%s\" type mpegvideo alias kaxo_music";
constexpr const char* play_command = "play kaxo_music";
constexpr const char* replay_command = "play kaxo_music from 0";
constexpr const char* close_command = "close kaxo_music";
bool initialised = false;
bool opened = false;
bool exit_handler_registered = false;

bool mci(const char* command) { return mciSendStringA(command, nullptr, 0, nullptr) == 0; }
}  // namespace

std::uint32_t audio_version() { return interface_version; }

// MCI picks its own device and rate; only the presence of a wave output device is checked.
bool audio_init(int, std::uint32_t) {
    initialised = waveOutGetNumDevs() > 0;
    return initialised;
}

std::uint32_t audio_stream_create_file(const char* path) {
    if (!initialised || opened) return 0;
    // A quote would end the file name inside the command string.
    if (std::strchr(path, '"') != nullptr) return 0;
    char command[MAX_PATH + 64];
    const int length = std::snprintf(command, sizeof command, open_format, path);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof command) return 0;
    opened = mci(command);
    if (!opened) return 0;
    // ESC ends the process with exit(): the device is closed then too, before the process is torn
    // down around the player's threads (wine's player crashes when it is not).
    if (!exit_handler_registered) exit_handler_registered = std::atexit(audio_free) == 0;
    return music_stream;
}

// Without "wait", MCI starts playback and returns at once.
bool audio_play(std::uint32_t stream, bool restart) {
    if (!opened || stream != music_stream) return false;
    return mci(restart ? replay_command : play_command);
}

void audio_free() {
    if (opened) mci(close_command);
    opened = false;
    initialised = false;
}
