// Music start-up: finds the music file, checks the audio layer and starts the music playing.
#include "shell/music.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>

#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/program_dir.h"

namespace {
constexpr std::uint32_t required_version = 0x0204;
constexpr int default_device = -1;
constexpr std::uint32_t sample_rate = 44100;
#ifdef _WIN32
constexpr char path_separator = '\\';
#else
constexpr char path_separator = '/';
#endif

char found_path[music_path_capacity];
std::uint32_t music_stream = 0;

// Writes folder, separator and name into out; false when it does not fit.
bool join(char* out, std::size_t size, const char* folder, const char* name) {
    const int length = std::snprintf(out, size, "%s%c%s", folder, path_separator, name);
    return length > 0 && static_cast<std::size_t>(length) < size;
}
}  // namespace

bool music_beside_program(char* out, std::size_t size) {
    char folder[music_path_capacity];
    if (!program_dir(folder, sizeof folder)) return false;
    return join(out, size, folder, music_file);
}

bool music_file_usable(const char* path) {
    struct stat status;
    return path != nullptr && stat(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG;
}

const char* find_music(const char* chosen) {
    if (chosen != nullptr) return chosen;
    if (music_beside_program(found_path, sizeof found_path) && music_file_usable(found_path)) return found_path;
    if (join(found_path, sizeof found_path, music_data_dir, music_file) && music_file_usable(found_path)) {
        return found_path;
    }
    if (music_file_usable(music_file)) return music_file;
    return nullptr;
}

music_outcome start_music(const char* path) {
    music_stream = 0;
    if ((audio_version() >> 16) != required_version || !audio_init(default_device, sample_rate)) {
        const message_box_close closed = message_box_show(audio_notice_caption, audio_notice_text, audio_notice_ms);
        return closed == message_box_close::escape ? music_outcome::escape : music_outcome::error_box;
    }
    if (path == nullptr) return music_outcome::no_music;
    const std::uint32_t stream = audio_stream_create_file(path);
    if (stream == 0) return music_outcome::no_music;
    audio_play(stream, false);
    music_stream = stream;
    return music_outcome::playing;
}

void restart_music() {
    if (music_stream != 0) audio_play(music_stream, true);
}
