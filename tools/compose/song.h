// The kaxo soundtrack: its sections, timed to the show's picture, and the renderer that plays them.
#pragma once

#include <cstdint>

#include "scenes/show_times.h"
#include "synth.h"

constexpr double song_seconds = show_end;
constexpr int song_frames = static_cast<int>(show_end) * sample_rate;
constexpr int song_section_count = 6;

// One section of the tune: its name, its start in seconds from the top, and the number of beats
// it spans until the next section (or the end of the tune) starts; the tempo follows from both.
struct song_section {
  const char* name;
  double start;
  int beats;
};

// The sections in playing order; the first starts at 0.
extern const song_section song_sections[song_section_count];

// Renders the whole tune into pcm: song_frames interleaved left/right 16-bit samples.
// Gives the same samples on every call; not reentrant (it mixes in static buffers).
void render_song(std::int16_t* pcm);
