// Audio on POSIX (stub).
#include "platform/audio.h"
std::uint32_t audio_version() { return 0x02040000u; }
bool audio_init(int, std::uint32_t) { return false; }
std::uint32_t audio_stream_create_file(const char*) { return 0; }
bool audio_play(std::uint32_t, bool) { return false; }
void audio_free() {}
