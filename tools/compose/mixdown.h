// The composer's last stages: the echo on the lead bus and the master that turns the mix into 16-bit PCM.
#pragma once

#include <cstdint>

#include "instruments.h"

// Adds to `out` a ping-pong echo of `send`: repeats every delay_s seconds (at most 1), each repeat
// feedback (0..0.9) times the last and duller, the first at `wet` times the send's level.
void add_echo(const stereo_bus& send, stereo_bus& out, double delay_s, double feedback, double wet);

// Writes `mix` as interleaved left/right 16-bit samples into pcm (2 · mix.frames values): scaled by
// gain, softly limited below full scale, faded in over the first millisecond and out over the last
// fade_s seconds so that the first and last samples are silent.
void master_to_pcm(const stereo_bus& mix, double gain, double fade_s, std::int16_t* pcm);

// The level above which master_to_pcm bends samples towards its ceiling, and the ceiling itself,
// as fractions of full scale.
constexpr double master_knee = 0.65;
constexpr double master_ceiling = 0.8;
