// Test seam of the audio layer: lets tests force its failure paths and wait for playback. Tests
// only.
#pragma once
#include <cstdint>

// Makes audio_version report this value; 0 restores the real version.
void audio_seam_set_version(std::uint32_t version);

// While true, audio_init fails at once without touching the device.
void audio_seam_fail_init(bool fail);

// Waits until no stream is playing (played to its end, stopped or never started).
// True when that happened within timeout_ms milliseconds, false on timeout.
bool audio_seam_wait_idle(std::uint32_t timeout_ms);
