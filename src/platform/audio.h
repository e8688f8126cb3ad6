// Audio: plays one music file once, in the background. Only main calls it.
#pragma once
#include <cstdint>

// Interface version; the high 16 bits are 0x0204.
std::uint32_t audio_version();

// Opens the output device (-1 = default) at the given rate. False on failure.
bool audio_init(int device, std::uint32_t frequency);

// Opens a music file for playback; a nonzero stream handle, or 0 when it cannot be used.
std::uint32_t audio_stream_create_file(const char* path);

// Starts the stream playing once and returns at once. False on failure.
bool audio_play(std::uint32_t stream, bool restart);

// Stops all playback and releases the device. Safe when never initialised and when called twice.
void audio_free();
