// kaxo-compose: renders the kaxo soundtrack to a WAV file (stereo, 44.1 kHz, 16 bit).
#include <cstdint>
#include <cstdio>

#include "song.h"
#include "wav.h"

namespace {

std::int16_t pcm[2 * song_frames];

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kaxo-compose <out.wav>\n");
    return 2;
  }
  // Find out at once, not after the rendering, whether the file can be created at all.
  std::FILE* probe = std::fopen(argv[1], "wb");
  if (probe == nullptr) {
    std::fprintf(stderr, "kaxo-compose: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fclose(probe);
  render_song(pcm);
  if (!write_wav(argv[1], pcm, song_frames)) {
    std::fprintf(stderr, "kaxo-compose: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
