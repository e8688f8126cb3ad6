// Music start-up: checks the audio layer, opens the music file and starts it playing.
#include "shell/music.h"

#include <cstdint>

#include "platform/audio.h"
#include "platform/message_box.h"

namespace {
constexpr std::uint32_t required_version = 0x0204;
constexpr int default_device = -1;
constexpr std::uint32_t sample_rate = 44100;
}  // namespace

music_outcome start_music() {
    if ((audio_version() >> 16) != required_version || !audio_init(default_device, sample_rate)) {
        message_box_show(audio_error_caption, audio_error_text);
        return music_outcome::error_box;
    }
    const std::uint32_t stream = audio_stream_create_file(music_file);
    if (stream == 0) return music_outcome::no_music;
    audio_play(stream, false);
    return music_outcome::playing;
}
