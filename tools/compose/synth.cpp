// Sound-making building blocks of the composer: noise, oscillators, envelopes and a filter.
#include "synth.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;

// Polynomial correction that rounds off a unit step at phase 0 (or 1) of a cycle, so that the
// sawtooth and pulse do not alias: t is the phase, dt the phase step per sample.
double poly_blep(double t, double dt) {
  if (t < dt) {
    const double x = t / dt;
    return x + x - x * x - 1.0;
  }
  if (t > 1.0 - dt) {
    const double x = (t - 1.0) / dt;
    return x * x + x + x + 1.0;
  }
  return 0.0;
}

}  // namespace

double note_hz(double midi_note) { return 440.0 * std::pow(2.0, (midi_note - 69.0) / 12.0); }

double next_noise(noise_source& noise) {
  std::uint32_t x = noise.state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noise.state = x;
  return static_cast<double>(x) / 2147483648.0 - 1.0;
}

double osc_saw(double phase, double dt) { return 2.0 * phase - 1.0 - poly_blep(phase, dt); }

double osc_pulse(double phase, double dt, double duty) {
  double value = phase < duty ? 1.0 : -1.0;
  value += poly_blep(phase, dt);
  double falling = phase - duty;
  if (falling < 0.0) {
    falling += 1.0;
  }
  value -= poly_blep(falling, dt);
  // Centre the wave so that narrow pulses carry no offset.
  return value - (2.0 * duty - 1.0);
}

double osc_triangle(double phase) {
  return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
}

double osc_sine(double phase) { return std::sin(2.0 * pi * phase); }

double advance_phase(double phase, double dt) {
  phase += dt;
  return phase - std::floor(phase);
}

double envelope_level(const envelope& env, double t, double held) {
  if (t < 0.0) {
    return 0.0;
  }
  const double on_t = t < held ? t : held;
  double level = 0.0;
  if (on_t < env.attack) {
    level = on_t / env.attack;
  } else {
    level = env.sustain + (1.0 - env.sustain) * std::exp(-(on_t - env.attack) / env.decay);
  }
  if (t <= held) {
    return level;
  }
  const double left = 1.0 - (t - held) / env.release;
  return left > 0.0 ? level * left : 0.0;
}

double envelope_length(const envelope& env, double held) { return held + env.release; }

svf_out svf_step(svf_state& state, double input, double cutoff_hz, double q) {
  const double limit = 0.45 * sample_rate;
  const double cutoff = cutoff_hz < 20.0 ? 20.0 : (cutoff_hz > limit ? limit : cutoff_hz);
  const double g = std::tan(pi * cutoff / sample_rate);
  const double k = 1.0 / q;
  const double a1 = 1.0 / (1.0 + g * (g + k));
  const double a2 = g * a1;
  const double a3 = g * a2;
  const double v3 = input - state.ic2;
  const double v1 = a1 * state.ic1 + a2 * v3;
  const double v2 = state.ic2 + a2 * state.ic1 + a3 * v3;
  state.ic1 = 2.0 * v1 - state.ic1;
  state.ic2 = 2.0 * v2 - state.ic2;
  return svf_out{v2, v1, input - k * v1 - v2};
}
