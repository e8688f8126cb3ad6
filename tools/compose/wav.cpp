// Writing 16-bit stereo PCM as a RIFF/WAVE file.
#include "wav.h"

#include <cstdio>

#include "synth.h"

namespace {

// Stereo 16-bit, so each frame takes block_align = 4 bytes.
constexpr int channels = 2;
constexpr int bytes_per_sample = 2;
constexpr int block_align = channels * bytes_per_sample;

// Stores least significant byte first, as RIFF expects, whatever the host's byte order.
void put_u32(unsigned char* at, std::uint32_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
  at[2] = static_cast<unsigned char>((value >> 16) & 0xFF);
  at[3] = static_cast<unsigned char>((value >> 24) & 0xFF);
}

void put_u16(unsigned char* at, std::uint16_t value) {
  at[0] = static_cast<unsigned char>(value & 0xFF);
  at[1] = static_cast<unsigned char>((value >> 8) & 0xFF);
}

// Copies exactly four characters and writes no terminator.
void put_tag(unsigned char* at, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    at[i] = static_cast<unsigned char>(tag[i]);
  }
}

}  // namespace

void make_wav_header(unsigned char (&header)[wav_header_size], int frames) {
  // For example, 44100 frames give 176400 data bytes.
  const std::uint32_t data_bytes = static_cast<std::uint32_t>(frames) * block_align;
  put_tag(header, "RIFF");
  // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus the
  // data.
  put_u32(header + 4, 36 + data_bytes);
  put_tag(header + 8, "WAVE");
  put_tag(header + 12, "fmt ");
  put_u32(header + 16, 16);  // size of the PCM format chunk
  put_u16(header + 20, 1);   // format 1: integer PCM
  put_u16(header + 22, channels);
  put_u32(header + 24, sample_rate);
  // Bytes per second, e.g. 44100 × 4 = 176400.
  put_u32(header + 28, static_cast<std::uint32_t>(sample_rate) * block_align);
  put_u16(header + 32, block_align);
  put_u16(header + 34, 8 * bytes_per_sample);
  put_tag(header + 36, "data");
  put_u32(header + 40, data_bytes);
}

bool write_wav(const char* path, const std::int16_t* pcm, int frames) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) {
    return false;
  }
  unsigned char header[wav_header_size];
  make_wav_header(header, frames);
  // Once ok is false the sample loop stops, but the file is still closed.
  bool ok = std::fwrite(header, 1, wav_header_size, file) == wav_header_size;
  // Samples go out byte by byte in little-endian order whatever the machine's own order is.
  unsigned char block[4096];
  int filled = 0;
  const long samples = static_cast<long>(frames) * channels;
  for (long i = 0; i < samples && ok; ++i) {
    put_u16(block + filled, static_cast<std::uint16_t>(pcm[i]));
    filled += bytes_per_sample;
    // A 4096-byte block holds exactly 2048 samples; the last, partial block is flushed at the
    // final sample, and zero frames write only the header.
    if (filled == static_cast<int>(sizeof block) || i + 1 == samples) {
      ok = std::fwrite(block, 1, filled, file) == static_cast<std::size_t>(filled);
      filled = 0;
    }
  }
  // Closing can fail while flushing buffered data, so its result counts too.
  const bool closed = std::fclose(file) == 0;
  return ok && closed;
}
