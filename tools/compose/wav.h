// Writing 16-bit stereo PCM as a RIFF/WAVE file.
#pragma once

#include <cstdint>

constexpr int wav_header_size = 44;

// Fills `header` with the 44-byte RIFF/WAVE header of `frames` stereo 16-bit frames at sample_rate.
void make_wav_header(unsigned char (&header)[wav_header_size], int frames);

// Writes the header and `frames` interleaved left/right samples (little-endian) to `path`;
// false when the file cannot be created or written completely.
bool write_wav(const char* path, const std::int16_t* pcm, int frames);
