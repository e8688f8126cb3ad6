// The composer's last stages: the echo on the lead bus and the master that turns the mix into 16-bit PCM.
#include "mixdown.h"

#include <cmath>

#include "synth.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int max_delay = sample_rate;

// Delay lines of the echo, one per channel, reused by every call.
float delay_left[max_delay];
float delay_right[max_delay];

// Bends a sample above master_knee smoothly towards master_ceiling, which it never reaches.
double soft_limit(double x) {
  const double size = x < 0.0 ? -x : x;
  if (size <= master_knee) {
    return x;
  }
  const double room = master_ceiling - master_knee;
  const double bent = master_knee + room * std::tanh((size - master_knee) / room);
  return x < 0.0 ? -bent : bent;
}

}  // namespace

void add_echo(const stereo_bus& send, stereo_bus& out, double delay_s, double feedback, double wet) {
  int delay = static_cast<int>(delay_s * sample_rate);
  delay = delay < 1 ? 1 : (delay > max_delay ? max_delay : delay);
  for (int i = 0; i < delay; ++i) {
    delay_left[i] = 0.0f;
    delay_right[i] = 0.0f;
  }
  // One-pole lowpass in the loop so that each repeat is duller than the one before.
  double damp_left = 0.0;
  double damp_right = 0.0;
  const double damp = 0.35;
  int pos = 0;
  const int frames = send.frames < out.frames ? send.frames : out.frames;
  for (int i = 0; i < frames; ++i) {
    const double echo_left = delay_left[pos];
    const double echo_right = delay_right[pos];
    damp_left += damp * (echo_left - damp_left);
    damp_right += damp * (echo_right - damp_right);
    // The left repeat comes back on the right and the other way round: the echo bounces.
    delay_left[pos] = static_cast<float>(0.5 * (send.left[i] + send.right[i]) + feedback * damp_right);
    delay_right[pos] = static_cast<float>(feedback * damp_left);
    out.left[i] += static_cast<float>(wet * echo_left);
    out.right[i] += static_cast<float>(wet * echo_right);
    pos = pos + 1 == delay ? 0 : pos + 1;
  }
}

void master_to_pcm(const stereo_bus& mix, double gain, double fade_s, std::int16_t* pcm) {
  const int fade_in = sample_rate / 1000;
  const int fade_out = static_cast<int>(fade_s * sample_rate);
  for (int i = 0; i < mix.frames; ++i) {
    double shape = 1.0;
    if (i < fade_in) {
      shape = static_cast<double>(i) / fade_in;
    }
    const int from_end = mix.frames - 1 - i;
    if (from_end < fade_out) {
      // Half a cosine from 1 down to exactly 0 on the last frame.
      shape *= 0.5 - 0.5 * std::cos(pi * from_end / fade_out);
    }
    const double channel[2] = {mix.left[i], mix.right[i]};
    for (int c = 0; c < 2; ++c) {
      double value = soft_limit(gain * shape * channel[c]) * 32767.0;
      if (!(value >= -32767.0 && value <= 32767.0)) {
        value = value > 0.0 ? 32767.0 : (value < 0.0 ? -32767.0 : 0.0);  // NaN becomes silence
      }
      pcm[2 * i + c] = static_cast<std::int16_t>(std::lround(value));
    }
  }
}
