// Tests of kaxo-compose: the WAV it writes (header, length, levels, silences, ending, sections) and the tool itself.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "scenes/show_times.h"
#include "song.h"
#include "synth.h"

namespace {

constexpr int rate = 44100;
constexpr int frames = static_cast<int>(show_end) * rate;
constexpr double full_scale = 32768.0;
constexpr double pi = 3.14159265358979323846;

// Times at which the picture changes: end of the title, greetings, phase 3, carpet, closing caption.
constexpr double boundaries[] = {show_figure_start, show_greetings_start, show_cubes_start, show_carpet_start,
                                  show_closing_after};

// The WAV that the build rendered with kaxo-compose, read once per test process.
const std::vector<unsigned char>& wav_bytes() {
  static const std::vector<unsigned char> bytes = [] {
    std::ifstream file(KAXO_COMPOSE_WAV, std::ios::binary | std::ios::ate);
    std::vector<unsigned char> out(file ? static_cast<std::size_t>(file.tellg()) : 0);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return out;
  }();
  return bytes;
}

std::uint32_t u32_at(const std::vector<unsigned char>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t u16_at(const std::vector<unsigned char>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::string tag_at(const std::vector<unsigned char>& b, std::size_t at) {
  return std::string(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 4);
}

// Interleaved left/right samples of the data chunk (which the header test pins at offset 44).
const std::vector<std::int16_t>& samples() {
  static const std::vector<std::int16_t> pcm = [] {
    const std::vector<unsigned char>& b = wav_bytes();
    std::vector<std::int16_t> out(b.size() < 44 ? 0 : (b.size() - 44) / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<std::int16_t>(u16_at(b, 44 + 2 * i));
    }
    return out;
  }();
  return pcm;
}

// Mono mix of the tune as fractions of full scale.
const std::vector<double>& mono() {
  static const std::vector<double> out = [] {
    const std::vector<std::int16_t>& pcm = samples();
    std::vector<double> m(pcm.size() / 2);
    for (std::size_t i = 0; i < m.size(); ++i) {
      m[i] = (pcm[2 * i] + pcm[2 * i + 1]) / (2.0 * full_scale);
    }
    return m;
  }();
  return out;
}

double to_db(double mean_square) { return 10.0 * std::log10(mean_square + 1e-20); }

// Mean square of both channels over [from, to) seconds, in dBFS.
double rms_db(double from, double to) {
  const std::vector<std::int16_t>& pcm = samples();
  const int a = static_cast<int>(from * rate);
  const int z = static_cast<int>(to * rate);
  double sum = 0.0;
  for (int i = 2 * a; i < 2 * z; ++i) {
    const double v = pcm[i] / full_scale;
    sum += v * v;
  }
  return to_db(sum / (2.0 * (z - a)));
}

// Centres of the octave-wide bands in which the sections are compared: kick and bass, low chords,
// chords and lead, lead harmonics, snare, hats and cymbals.
constexpr std::array<double, 6> band_hz = {60.0, 200.0, 600.0, 1500.0, 4000.0, 10000.0};

// The mono mix through a band-pass biquad around centre_hz (Q 1, unity gain at the centre).
std::vector<double> band(double centre_hz) {
  const double w = 2.0 * pi * centre_hz / rate;
  const double alpha = std::sin(w) / 2.0;
  const double a0 = 1.0 + alpha;
  const double b0 = alpha / a0;
  const double a1 = -2.0 * std::cos(w) / a0;
  const double a2 = (1.0 - alpha) / a0;
  const std::vector<double>& x = mono();
  std::vector<double> y(x.size());
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    const double out = b0 * x[i] - b0 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x[i];
    y2 = y1;
    y1 = out;
    y[i] = out;
  }
  return y;
}

const std::vector<std::vector<double>>& bands() {
  static const std::vector<std::vector<double>> out = [] {
    std::vector<std::vector<double>> b;
    for (double hz : band_hz) {
      b.push_back(band(hz));
    }
    return b;
  }();
  return out;
}

double band_db(const std::vector<double>& signal, double from, double to) {
  const int a = static_cast<int>(from * rate);
  const int z = static_cast<int>(to * rate);
  double sum = 0.0;
  for (int i = a; i < z; ++i) {
    sum += signal[i] * signal[i];
  }
  return to_db(sum / (z - a));
}

TEST(ComposeWav, HeaderDescribesStereo16BitPcmAt44100) {
  const std::vector<unsigned char>& b = wav_bytes();
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(tag_at(b, 0), "RIFF");
  EXPECT_EQ(u32_at(b, 4), b.size() - 8);
  EXPECT_EQ(tag_at(b, 8), "WAVE");
  EXPECT_EQ(tag_at(b, 12), "fmt ");
  EXPECT_EQ(u32_at(b, 16), 16u);
  struct field {
    std::size_t offset;
    int bytes;
    std::uint32_t expected;
    const char* name;
  };
  const field fields[] = {
      {20, 2, 1, "format (PCM)"},   {22, 2, 2, "channels"},     {24, 4, 44100, "sample rate"},
      {28, 4, 176400, "byte rate"}, {32, 2, 4, "block align"}, {34, 2, 16, "bits per sample"},
  };
  for (const field& f : fields) {
    EXPECT_EQ(f.bytes == 2 ? u16_at(b, f.offset) : u32_at(b, f.offset), f.expected) << f.name;
  }
  EXPECT_EQ(tag_at(b, 36), "data");
  EXPECT_EQ(u32_at(b, 40), b.size() - 44);
}

TEST(ComposeWav, LastsExactly55SecondsOfFrames) {
  const std::vector<unsigned char>& b = wav_bytes();
  ASSERT_GE(b.size(), 44u);
  EXPECT_EQ(u32_at(b, 40), static_cast<std::uint32_t>(frames) * 4);
  EXPECT_EQ(b.size(), 44u + static_cast<std::size_t>(frames) * 4);
}

TEST(ComposeWav, LevelsLeaveHeadroomAndAreNeitherLoudNorFaint) {
  ASSERT_EQ(samples().size(), 2u * frames);
  int peak = 0;
  for (std::int16_t s : samples()) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  // One decibel of room, so that an MP3 of it does not clip when decoded.
  EXPECT_LT(20.0 * std::log10(peak / full_scale), -1.0);
  const double rms = rms_db(0.0, show_end);
  EXPECT_GT(rms, -24.0);
  EXPECT_LT(rms, -12.0);
}

TEST(ComposeWav, NeverFallsSilentBeforeTheFinalFade) {
  ASSERT_EQ(samples().size(), 2u * frames);
  for (double t = 0.0; t + 0.5 <= 54.0; t += 0.25) {
    EXPECT_GT(rms_db(t, t + 0.5), -40.0) << "quiet half second from " << t << " s";
  }
}

TEST(ComposeWav, StartsAndEndsOnSilenceWithoutAClick) {
  const std::vector<std::int16_t>& pcm = samples();
  ASSERT_EQ(pcm.size(), 2u * frames);
  EXPECT_EQ(pcm[0], 0);
  EXPECT_EQ(pcm[1], 0);
  EXPECT_EQ(pcm[pcm.size() - 2], 0);
  EXPECT_EQ(pcm[pcm.size() - 1], 0);
  // The fade brings the last 10 ms down to a whisper, and no sample of the last second jumps.
  int tail_peak = 0;
  for (std::size_t i = pcm.size() - 2 * rate / 100; i < pcm.size(); ++i) {
    tail_peak = std::max(tail_peak, std::abs(static_cast<int>(pcm[i])));
  }
  EXPECT_LT(tail_peak, 33);
  int biggest_step = 0;
  for (std::size_t i = pcm.size() - 2 * rate; i + 2 < pcm.size(); ++i) {
    biggest_step = std::max(biggest_step, std::abs(pcm[i + 2] - pcm[i]));
  }
  EXPECT_LT(biggest_step, 3000);
}

TEST(ComposeSections, TableFollowsThePictureAtASteadyTempo) {
  const double starts[song_section_count] = {0.0, show_figure_start, show_greetings_start, show_cubes_start,
                                            show_carpet_start, show_closing_after};
  for (int i = 0; i < song_section_count; ++i) {
    EXPECT_EQ(song_sections[i].start, starts[i]) << song_sections[i].name;
    const double end = i + 1 < song_section_count ? starts[i + 1] : show_end;
    const double bpm = 60.0 * song_sections[i].beats / (end - song_sections[i].start);
    EXPECT_GT(bpm, 125.0) << song_sections[i].name;
    EXPECT_LT(bpm, 145.0) << song_sections[i].name;
  }
}

// At every boundary a new section starts on a downbeat: the kick band rises sharply exactly there,
// and the sections on either side differ in the level of at least one band.
TEST(ComposeSections, AudioChangesWhereThePictureChanges) {
  ASSERT_EQ(samples().size(), 2u * frames);
  const std::vector<std::vector<double>>& b = bands();
  for (double t : boundaries) {
    double best_rise = -1e9;
    double best_at = 0.0;
    for (double u = t - 0.2; u < t + 0.2; u += 0.005) {
      const double rise = band_db(b[0], u, u + 0.03) - band_db(b[0], u - 0.1, u);
      if (rise > best_rise) {
        best_rise = rise;
        best_at = u;
      }
    }
    EXPECT_NEAR(best_at, t, 0.015) << "downbeat of the section at " << t << " s";
    EXPECT_GT(best_rise, 6.0) << "downbeat of the section at " << t << " s";

    const double after_end = t + 2.0 < 54.0 ? t + 2.0 : 54.0;
    double change = 0.0;
    for (const std::vector<double>& signal : b) {
      change = std::max(change, std::fabs(band_db(signal, t + 0.5, after_end) - band_db(signal, t - 2.5, t - 1.0)));
    }
    EXPECT_GT(change, 2.5) << "sections on either side of " << t << " s sound alike";
  }
}

TEST(ComposeTool, RendersTheSameSamplesEveryTime) {
  static std::int16_t pcm[2 * song_frames];
  render_song(pcm);
  const std::vector<std::int16_t>& file = samples();
  ASSERT_EQ(file.size(), 2u * song_frames);
  int differing = 0;
  for (int i = 0; i < 2 * song_frames; ++i) {
    differing += pcm[i] != file[i] ? 1 : 0;
  }
  EXPECT_EQ(differing, 0);
}

TEST(ComposeTool, RefusesBadArgumentsAndUnwritablePaths) {
  const std::string tool = KAXO_COMPOSE_PATH;
  const int no_argument = std::system((tool + " 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(no_argument) && WEXITSTATUS(no_argument) == 2);
  const std::string missing = std::string(KAXO_BINARY_DIR) + "/no-such-folder/kaxo.wav";
  const int unwritable = std::system((tool + " " + missing + " 2>/dev/null").c_str());
  EXPECT_TRUE(WIFEXITED(unwritable) && WEXITSTATUS(unwritable) == 1);
  EXPECT_FALSE(std::ifstream(missing).good());
}

}  // namespace
