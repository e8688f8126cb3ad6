// The composer's instruments: each call adds one note or drum hit into a stereo bus.
#pragma once

// Two channels of float samples at sample_rate; instruments add into them, never past `frames`.
struct stereo_bus {
  float* left;
  float* right;
  int frames;
};

// Pan runs from -1 (left only) through 0 (both, full level) to 1 (right only).
// Start frames are absolute frames of the bus; a note that runs past the bus's end is cut there.

// Lead voice: two slightly detuned pulse waves with vibrato, held for `held` seconds at a MIDI note.
void play_lead(stereo_bus& bus, int start, double held, double note, double gain, double pan);

// Bass: sawtooth over a square an octave down, through a lowpass that closes after the pluck.
void play_bass(stereo_bus& bus, int start, double held, double note, double gain);

// Pad: three detuned sawtooths through a lowpass at cutoff_hz, slow to swell, spread across the field.
void play_pad(stereo_bus& bus, int start, double held, double note, double gain, double cutoff_hz);

// Stab: two detuned sawtooths with a fast pluck through a lowpass that snaps shut from cutoff_hz.
void play_stab(stereo_bus& bus, int start, double held, double note, double gain, double cutoff_hz);

// Arpeggio blip: a narrow pulse with a short pluck, brightness set by cutoff_hz.
void play_arp(stereo_bus& bus, int start, double held, double note, double gain, double pan, double cutoff_hz);

// Bell: a ringing two-operator FM tone of about a second.
void play_bell(stereo_bus& bus, int start, double note, double gain, double pan);

// Kick drum: a sine whose pitch sweeps down fast, with a short click on top.
void play_kick(stereo_bus& bus, int start, double gain);

// Snare: a falling tone body plus a burst of high-passed noise.
void play_snare(stereo_bus& bus, int start, double gain);

// Hi-hat: very high noise, short when closed, ringing when open.
void play_hat(stereo_bus& bus, int start, double gain, bool open, double pan);

// Crash cymbal: wide, slowly dying noise, different in each channel.
void play_crash(stereo_bus& bus, int start, double gain);

// Riser: noise through a band-pass that sweeps up while it swells, from `start` to `end` frames.
void play_riser(stereo_bus& bus, int start, int end, double gain);

// Zap: a short pitched sweep from one MIDI note to another, the chip drummer's tom.
void play_zap(stereo_bus& bus, int start, double from_note, double to_note, double gain, double pan);
