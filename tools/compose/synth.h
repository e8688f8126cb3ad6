// Sound-making building blocks of the composer: noise, oscillators, envelopes and a filter.
#pragma once

#include <cstdint>

constexpr int sample_rate = 44100;

// Frequency in Hz of a MIDI note number (69 = A4 = 440 Hz); fractional notes bend the pitch.
double note_hz(double midi_note);

// A xorshift generator: the same seed gives the same noise on every run and machine.
struct noise_source {
  std::uint32_t state;
};

// Next white-noise value in [-1, 1); the state must be non-zero.
double next_noise(noise_source& noise);

// Band-limited sawtooth at phase in [0, 1) with phase step dt per sample (frequency / sample_rate), range about -1..1.
double osc_saw(double phase, double dt);

// Band-limited pulse at phase in [0, 1), high for the first `duty` (0..1) of the cycle, range about -1..1.
double osc_pulse(double phase, double dt, double duty);

// Triangle at phase in [0, 1), range -1..1.
double osc_triangle(double phase);

// Sine at phase in [0, 1), range -1..1.
double osc_sine(double phase);

// Advances a phase in [0, 1) by dt and wraps it back into [0, 1).
double advance_phase(double phase, double dt);

// Attack-decay-sustain-release shape: times in seconds, sustain a level in 0..1.
struct envelope {
  double attack;
  double decay;    // time constant of the exponential fall from 1 to the sustain level
  double sustain;
  double release;  // length of the straight fall to 0 after the note is let go
};

// Level 0..1 of `env` at t seconds after the note starts, the note being held for `held` seconds.
double envelope_level(const envelope& env, double t, double held);

// Seconds from a note's start until `env` has faded to 0 after `held` seconds of holding.
double envelope_length(const envelope& env, double held);

// State of a two-pole state-variable filter; zero-initialised before the first sample.
struct svf_state {
  double ic1;
  double ic2;
};

// The three outputs of one filter step.
struct svf_out {
  double low;
  double band;
  double high;
};

// One sample through the filter at cutoff_hz (clamped to 20 Hz..0.45 of the sample rate), resonance q > 0.
svf_out svf_step(svf_state& state, double input, double cutoff_hz, double q);
