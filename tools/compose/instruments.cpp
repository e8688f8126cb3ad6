// The composer's instruments: each call adds one note or drum hit into a stereo bus.
#include "instruments.h"

#include <cmath>
#include <cstdint>

#include "synth.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// Adds one sample at `frame` with a linear balance pan; frames outside the bus are dropped.
void mix(stereo_bus& bus, int frame, double value, double pan) {
  if (frame < 0 || frame >= bus.frames) {
    return;
  }
  // Only the far side is turned down: pan 0.5 gives left 0.5 and right 1.0, and pan -1 gives left
  // 1.0 and right 0.0.
  const double left = pan > 0.0 ? 1.0 - pan : 1.0;
  const double right = pan < 0.0 ? 1.0 + pan : 1.0;
  bus.left[frame] += static_cast<float>(value * left);
  bus.right[frame] += static_cast<float>(value * right);
}

// Number of frames a sound of `seconds` spans, not running past the bus's end.
int span(const stereo_bus& bus, int start, double seconds) {
  // The +1 keeps the frame that falls on the sound's last instant, so a sound of 0 seconds still
  // spans one frame.
  const int frames = static_cast<int>(seconds * sample_rate) + 1;
  // If start lies past the bus's end, room is negative and callers' loops never run; a negative
  // start leaves room above bus.frames, and mix drops the frames before 0.
  const int room = bus.frames - start;
  return frames < room ? frames : room;
}

// A noise seed that depends only on where a hit starts and which drum it is, never zero.
noise_source seed_at(int start, std::uint32_t drum) {
  // The unsigned product wraps modulo 2^32, and the drum number is mixed in, so hits of different
  // drums at the same frame get different noise while a re-render repeats every hit exactly.
  std::uint32_t s = static_cast<std::uint32_t>(start) * 2654435761u ^ (drum * 40503u + 0x9E3779B9u);
  return noise_source{s == 0 ? 1u : s};
}

// Straight fade over the last `tail` seconds of a sound `length` seconds long, so cut-offs never click.
double tail_fade(double t, double length, double tail) {
  // With length 1.4 and tail 0.1, t = 1.35 leaves 0.5; any t up to 1.3 clamps to 1, and any t past
  // the end clamps to 0.
  const double left = (length - t) / tail;
  return left < 1.0 ? (left > 0.0 ? left : 0.0) : 1.0;
}

}  // namespace

void play_lead(stereo_bus& bus, int start, double held, double note, double gain, double pan) {
  const envelope env{0.006, 0.25, 0.7, 0.08};
  // The sound runs for envelope_length(env, held) seconds, cut at the bus's end by span.
  const int frames = span(bus, start, envelope_length(env, held));
  double phase_a = 0.0;
  // The second pulse starts partway through its cycle, so the two voices do not begin in step.
  double phase_b = 0.37;
  svf_state filter_a{0.0, 0.0};
  svf_state filter_b{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // Vibrato fades in after the note has settled, as a singer's would.
    const double depth = t < 0.18 ? 0.0 : (t < 0.45 ? (t - 0.18) / 0.27 : 1.0) * 0.18;
    // The 5.6 Hz vibrato phase is taken straight from t, so it needs no running state of its own.
    const double bend = depth * osc_sine(advance_phase(0.0, 5.6 * t));
    // The two voices sit 0.06 semitones above and below the bent note, so they beat slowly against
    // each other.
    const double dt_a = note_hz(note + bend + 0.06) / sample_rate;
    const double dt_b = note_hz(note + bend - 0.06) / sample_rate;
    // The pulse width wanders around 0.3 by up to 0.12 at 0.7 Hz, from the same t-based phase as
    // the vibrato.
    const double duty = 0.3 + 0.12 * osc_sine(advance_phase(0.0, 0.7 * t));
    const double level = gain * envelope_level(env, t, held);
    // Each voice needs its own filter state, since svf_step updates the state it is given.
    const double a = svf_step(filter_a, osc_pulse(phase_a, dt_a, duty), 5200.0, 0.7).low;
    const double b = svf_step(filter_b, osc_pulse(phase_b, dt_b, duty), 5200.0, 0.7).low;
    // Phases advance after sampling, so the first frame uses the starting phases.
    phase_a = advance_phase(phase_a, dt_a);
    phase_b = advance_phase(phase_b, dt_b);
    // The two voices lean apart for width, around the note's own pan.
    mix(bus, start + i, 0.5 * level * a, pan - 0.35);
    mix(bus, start + i, 0.5 * level * b, pan + 0.35);
  }
}

void play_bass(stereo_bus& bus, int start, double held, double note, double gain) {
  const envelope env{0.003, 0.18, 0.55, 0.03};
  const int frames = span(bus, start, envelope_length(env, held));
  // The bass has no vibrato, so its phase step is fixed for the whole note.
  const double dt = note_hz(note) / sample_rate;
  double phase = 0.0;
  double sub_phase = 0.0;
  svf_state filter{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // The cutoff starts at 1760 Hz, falls to about 812 Hz by t = 0.07, and settles toward 260 Hz.
    const double cutoff = 260.0 + 1500.0 * std::exp(-t / 0.07);
    // The square runs at half the saw's phase step, an octave below it.
    const double raw = 0.6 * osc_saw(phase, dt) + 0.55 * osc_pulse(sub_phase, 0.5 * dt, 0.5);
    const double value = svf_step(filter, raw, cutoff, 1.1).low;
    phase = advance_phase(phase, dt);
    sub_phase = advance_phase(sub_phase, 0.5 * dt);
    // Pan 0 puts the bass in both channels at full level.
    mix(bus, start + i, gain * envelope_level(env, t, held) * value, 0.0);
  }
}

void play_pad(stereo_bus& bus, int start, double held, double note, double gain, double cutoff_hz) {
  const envelope env{0.12, 0.6, 0.75, 0.35};
  const int frames = span(bus, start, envelope_length(env, held));
  constexpr int voices = 3;
  // The outer voices sit 0.11 semitones either side of the note and are panned far left and far
  // right.
  const double detune[voices] = {-0.11, 0.0, 0.11};
  const double pans[voices] = {-0.7, 0.0, 0.7};
  // Staggered starting phases keep the three saws from starting in step.
  double phase[voices] = {0.0, 0.31, 0.67};
  svf_state filter[voices] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  double dt[voices];
  for (int v = 0; v < voices; ++v) {
    dt[v] = note_hz(note + detune[v]) / sample_rate;
  }
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // Dividing by the voice count keeps the three summed voices near one voice's level.
    const double level = gain * envelope_level(env, t, held) / voices;
    for (int v = 0; v < voices; ++v) {
      const double value = svf_step(filter[v], osc_saw(phase[v], dt[v]), cutoff_hz, 0.8).low;
      phase[v] = advance_phase(phase[v], dt[v]);
      mix(bus, start + i, level * value, pans[v]);
    }
  }
}

void play_stab(stereo_bus& bus, int start, double held, double note, double gain, double cutoff_hz) {
  const envelope env{0.003, 0.09, 0.25, 0.05};
  const int frames = span(bus, start, envelope_length(env, held));
  const double dt_a = note_hz(note - 0.08) / sample_rate;
  const double dt_b = note_hz(note + 0.08) / sample_rate;
  double phase_a = 0.0;
  double phase_b = 0.5;
  svf_state filter_a{0.0, 0.0};
  svf_state filter_b{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // The cutoff starts at cutoff_hz and falls toward 0.3 of it; at t = 0.06 it is about 0.56 of
    // cutoff_hz.
    const double cutoff = cutoff_hz * (0.3 + 0.7 * std::exp(-t / 0.06));
    const double a = svf_step(filter_a, osc_saw(phase_a, dt_a), cutoff, 1.2).low;
    const double b = svf_step(filter_b, osc_saw(phase_b, dt_b), cutoff, 1.2).low;
    phase_a = advance_phase(phase_a, dt_a);
    phase_b = advance_phase(phase_b, dt_b);
    const double level = 0.5 * gain * envelope_level(env, t, held);
    // The stab's two voices have fixed pans, hard left and right of centre.
    mix(bus, start + i, level * a, -0.6);
    mix(bus, start + i, level * b, 0.6);
  }
}

void play_arp(stereo_bus& bus, int start, double held, double note, double gain, double pan, double cutoff_hz) {
  const envelope env{0.002, 0.07, 0.35, 0.03};
  const int frames = span(bus, start, envelope_length(env, held));
  const double dt = note_hz(note) / sample_rate;
  double phase = 0.0;
  svf_state filter{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // A duty of 0.125 gives the narrow pulse its thin tone.
    const double value = svf_step(filter, osc_pulse(phase, dt, 0.125), cutoff_hz, 0.9).low;
    phase = advance_phase(phase, dt);
    mix(bus, start + i, gain * envelope_level(env, t, held) * value, pan);
  }
}

void play_bell(stereo_bus& bus, int start, double note, double gain, double pan) {
  constexpr double length = 1.4;
  // The bell ignores note length and always rings for 1.4 seconds, cut at the bus's end.
  const int frames = span(bus, start, length);
  const double dt = note_hz(note) / sample_rate;
  double carrier = 0.0;
  double modulator = 0.0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    const double index = 2.2 * std::exp(-t / 0.25);
    // The modulator offsets the carrier's phase; dividing by 2π turns the index, in radians, into
    // the cycles that advance_phase adds.
    const double value = osc_sine(advance_phase(carrier, index * osc_sine(modulator) / (2.0 * pi)));
    carrier = advance_phase(carrier, dt);
    // The modulator runs at 3.5 times the carrier, a ratio that is not a whole number.
    modulator = advance_phase(modulator, 3.5 * dt);
    // A 2 ms linear attack, an exponential decay and a 0.1 s tail fade multiply together into the
    // level.
    const double level = gain * std::exp(-t / 0.45) * tail_fade(t, length, 0.1) * (t < 0.002 ? t / 0.002 : 1.0);
    mix(bus, start + i, level * value, pan);
  }
}

void play_kick(stereo_bus& bus, int start, double gain) {
  constexpr double length = 0.42;
  const int frames = span(bus, start, length);
  noise_source noise = seed_at(start, 1);
  double phase = 0.0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // The pitch falls from 176 Hz toward 46 Hz with a 28 ms time constant.
    const double hz = 46.0 + 130.0 * std::exp(-t / 0.028);
    const double body = osc_sine(phase) * std::exp(-t / 0.22);
    // The noise click lasts only the first 4 ms, falling linearly from 0.35 to nothing.
    const double click = t < 0.004 ? 0.35 * next_noise(noise) * (1.0 - t / 0.004) : 0.0;
    // Accumulating the phase with the current frequency keeps the pitch sweep free of jumps.
    phase = advance_phase(phase, hz / sample_rate);
    mix(bus, start + i, gain * (body + click) * tail_fade(t, length, 0.05), 0.0);
  }
}

void play_snare(stereo_bus& bus, int start, double gain) {
  constexpr double length = 0.32;
  const int frames = span(bus, start, length);
  noise_source noise = seed_at(start, 2);
  svf_state filter{0.0, 0.0};
  double phase = 0.0;
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    const double hz = 165.0 + 90.0 * std::exp(-t / 0.02);
    const double body = 0.55 * osc_sine(phase) * std::exp(-t / 0.05);
    const double hiss = 0.7 * svf_step(filter, next_noise(noise), 1800.0, 0.6).high * std::exp(-t / 0.12);
    phase = advance_phase(phase, hz / sample_rate);
    // Pan 0.05 sets the snare a little right of centre, with left at 0.95.
    mix(bus, start + i, gain * (body + hiss) * tail_fade(t, length, 0.04), 0.05);
  }
}

void play_hat(stereo_bus& bus, int start, double gain, bool open, double pan) {
  const double length = open ? 0.38 : 0.07;
  const double decay = open ? 0.12 : 0.025;
  const int frames = span(bus, start, length);
  // Open and closed hats use different drum numbers, so the two hit at the same frame do not share
  // noise.
  noise_source noise = seed_at(start, open ? 4 : 3);
  svf_state filter{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    const double value = svf_step(filter, next_noise(noise), 7500.0, 0.9).high;
    mix(bus, start + i, gain * value * std::exp(-t / decay) * tail_fade(t, length, 0.02), pan);
  }
}

void play_crash(stereo_bus& bus, int start, double gain) {
  constexpr double length = 2.6;
  constexpr int partials = 6;
  // Inharmonic square waves give the noise a metallic ring.
  const double ring_hz[partials] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
  double ring_phase[partials] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  const int frames = span(bus, start, length);
  noise_source noise_l = seed_at(start, 5);
  // Each channel gets its own seed, so left and right hiss differently and the crash sounds wide.
  noise_source noise_r = seed_at(start, 6);
  svf_state filter_l{0.0, 0.0};
  svf_state filter_r{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    double ring = 0.0;
    for (int p = 0; p < partials; ++p) {
      // Each partial adds +1 or -1 from its phase, so the six together span -6 to 6, scaled to at
      // most 0.72 just after the start.
      ring += ring_phase[p] < 0.5 ? 1.0 : -1.0;
      ring_phase[p] = advance_phase(ring_phase[p], ring_hz[p] / sample_rate);
    }
    ring *= 0.12 * std::exp(-t / 0.35);
    const double level = gain * std::exp(-t / 0.7) * tail_fade(t, length, 0.3) * (t < 0.003 ? t / 0.003 : 1.0);
    // Pan -1 sends this channel only to the left, and the next line's pan 1 sends the other only
    // to the right.
    mix(bus, start + i, level * svf_step(filter_l, next_noise(noise_l) + ring, 5000.0, 0.7).high, -1.0);
    mix(bus, start + i, level * svf_step(filter_r, next_noise(noise_r) + ring, 5000.0, 0.7).high, 1.0);
  }
}

void play_riser(stereo_bus& bus, int start, int end, double gain) {
  if (end <= start) {
    return;
  }
  // The riser's length is not capped by span; frames past the bus's end are dropped by mix
  // instead.
  const int frames = end - start;
  const double length = static_cast<double>(frames) / sample_rate;
  noise_source noise = seed_at(start, 7);
  svf_state filter{0.0, 0.0};
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    const double rise = t / length;
    // The cutoff sweeps from 300 Hz toward 9000 Hz on a log scale; halfway through it is about
    // 1643 Hz.
    const double cutoff = 300.0 * std::pow(9000.0 / 300.0, rise);
    const double value = svf_step(filter, next_noise(noise), cutoff, 2.5).band;
    // Squaring the rise makes the swell slow at first: halfway through, the level is 0.25 of gain.
    mix(bus, start + i, gain * rise * rise * value * tail_fade(t, length, 0.01), 0.0);
  }
}

void play_zap(stereo_bus& bus, int start, double from_note, double to_note, double gain, double pan) {
  constexpr double length = 0.16;
  const int frames = span(bus, start, length);
  double phase = 0.25;  // the triangle's zero crossing, so the sweep starts without a click
  for (int i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / sample_rate;
    // The note glides from from_note to to_note; after 40 ms about 37% of the gap remains.
    const double note = to_note + (from_note - to_note) * std::exp(-t / 0.04);
    const double value = osc_triangle(phase) * std::exp(-t / 0.06);
    phase = advance_phase(phase, note_hz(note) / sample_rate);
    mix(bus, start + i, gain * value * tail_fade(t, length, 0.02), pan);
  }
}
