// The kaxo soundtrack: its sections, timed to the show's picture, and the renderer that plays them.
#include "song.h"

#include <cmath>

#include "instruments.h"
#include "mixdown.h"
#include "scenes/show_times.h"

// Each section starts where the picture changes: the title rises, the figure stands, the greetings
// scroll, the cubes arrive, the carpet takes over, the closing caption shows. Every section holds a
// whole number of beats, so the tempo moves a little (133 to 140 beats per minute) from one to the next.
const song_section song_sections[song_section_count] = {
    {"title", 0.0, 30},
    {"figure", show_figure_start, 26},
    {"greetings", show_greetings_start, 24},
    {"cubes", show_cubes_start, 12},
    {"carpet", show_carpet_start, 26},
    {"closing", show_closing_after, 7},
};

namespace {

enum section_id { title, figure, greetings, cubes, carpet, closing };

constexpr double master_gain = 0.33;
constexpr double fade_seconds = 0.6;
constexpr double echo_delay = 0.33;  // about a dotted eighth at the tune's tempo
constexpr double echo_feedback = 0.38;
constexpr double echo_wet = 0.3;

constexpr double kick_gain = 0.75;
constexpr double snare_gain = 0.8;
constexpr double hat_gain = 0.7;
constexpr double crash_gain = 0.8;
constexpr double bass_gain = 0.42;
constexpr double pad_gain = 0.3;
constexpr double arp_gain = 0.15;
constexpr double stab_gain = 0.5;
constexpr double lead_gain = 0.42;
constexpr double bell_gain = 0.14;

// A chord: the bass's root (MIDI note, E2 to C3) and a close triad around middle C, voiced so that
// neighbouring chords share notes.
struct chord {
  int root;
  int tones[3];
};

constexpr chord a_minor{45, {57, 60, 64}};
constexpr chord f_major{41, {57, 60, 65}};
constexpr chord c_major{48, {55, 60, 64}};
constexpr chord g_major{43, {55, 59, 62}};
constexpr chord e_minor{40, {55, 59, 64}};
constexpr chord e_major{40, {56, 59, 64}};

// One chord of a progression and the beats it lasts.
struct chord_step {
  const chord* harmony;
  int beats;
};

// Progressions of A minor, one per section; each adds up to its section's beats.
constexpr chord_step title_chords[] = {{&a_minor, 4}, {&f_major, 4}, {&c_major, 4}, {&g_major, 4},
                                       {&a_minor, 4}, {&f_major, 4}, {&g_major, 4}, {&e_major, 2}};
constexpr chord_step theme_chords[] = {{&a_minor, 4}, {&f_major, 4}, {&c_major, 4}, {&g_major, 4},
                                       {&a_minor, 4}, {&f_major, 4}, {&e_major, 2}};
constexpr chord_step greeting_chords[] = {{&f_major, 4}, {&g_major, 4}, {&e_minor, 4},
                                          {&a_minor, 4}, {&f_major, 4}, {&g_major, 4}};
constexpr chord_step cube_chords[] = {{&a_minor, 4}, {&f_major, 4}, {&g_major, 4}};
constexpr chord_step closing_chords[] = {{&a_minor, 7}};

struct progression {
  const chord_step* steps;
  int count;
};

constexpr progression progressions[song_section_count] = {
    {title_chords, 8}, {theme_chords, 7}, {greeting_chords, 6},
    {cube_chords, 3},  {theme_chords, 7}, {closing_chords, 1},
};

// A note of a melody: start and length in eighth notes from the section's start, MIDI note.
struct melody_note {
  int start;
  int length;
  int note;
};

// The main theme over A minor, F, C, G, A minor, F and a half bar of E: six and a half bars.
constexpr melody_note theme[] = {
    {0, 3, 76},  {3, 1, 74},  {4, 1, 72},  {5, 1, 74},  {6, 2, 76},               // Am
    {8, 2, 81},  {10, 1, 79}, {11, 1, 77}, {12, 2, 76}, {14, 2, 72},              // F
    {16, 3, 79}, {19, 1, 76}, {20, 1, 72}, {21, 1, 76}, {22, 2, 79},              // C
    {24, 3, 79}, {27, 1, 77}, {28, 1, 76}, {29, 1, 74}, {30, 2, 71},              // G
    {32, 3, 76}, {35, 1, 74}, {36, 1, 72}, {37, 1, 74}, {38, 2, 76},              // Am
    {40, 2, 81}, {42, 1, 79}, {43, 1, 77}, {44, 1, 76}, {45, 1, 77}, {46, 2, 81}, // F
    {48, 2, 80}, {50, 2, 83},                                                     // E
};

// The greetings' tune, higher and busier, over F, G, E minor, A minor, F, G.
constexpr melody_note greeting_tune[] = {
    {0, 1, 84},  {1, 1, 81},  {2, 2, 84},  {4, 1, 86},  {5, 1, 84},  {6, 2, 81},   // F
    {8, 1, 83},  {9, 1, 79},  {10, 2, 83}, {12, 1, 86}, {13, 1, 83}, {14, 2, 79},  // G
    {16, 2, 79}, {18, 1, 76}, {19, 1, 79}, {20, 2, 83}, {22, 1, 81}, {23, 1, 79},  // Em
    {24, 4, 81}, {28, 1, 76}, {29, 1, 81}, {30, 2, 84},                            // Am
    {32, 1, 84}, {33, 1, 81}, {34, 2, 84}, {36, 1, 86}, {37, 1, 84}, {38, 2, 81},  // F
    {40, 1, 83}, {41, 1, 79}, {42, 2, 83}, {44, 1, 86}, {45, 1, 84}, {46, 2, 83},  // G
};

// Long notes over the breakdown's A minor, F, G.
constexpr melody_note breakdown_tune[] = {
    {0, 6, 81}, {6, 2, 79}, {8, 6, 77}, {14, 2, 76}, {16, 8, 74},
};

constexpr int theme_length = sizeof theme / sizeof theme[0];
constexpr int greeting_tune_length = sizeof greeting_tune / sizeof greeting_tune[0];
constexpr int breakdown_tune_length = sizeof breakdown_tune / sizeof breakdown_tune[0];

// Bass lines over one bar of sixteenths: semitones above the chord's root, -1 for a rest.
constexpr int bounce_line[16] = {0, -1, 12, -1, 0, -1, 12, -1, 0, -1, 12, -1, 0, -1, 12, -1};
constexpr int drive_line[16] = {0, -1, 12, 0, 0, -1, 12, 0, 0, -1, 12, 0, 0, -1, 12, 7};

// Arpeggio order over one bar of sixteenths: 0 to 2 are the chord's tones, 3 the lowest an octave up.
constexpr int arp_order[16] = {0, 1, 2, 3, 2, 1, 0, 1, 2, 3, 2, 1, 0, 1, 2, 3};

// Chord stabs over one bar of sixteenths: 0 silent, 1 played, 2 accented.
constexpr int offbeat_stabs[16] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
constexpr int gated_stabs[16] = {2, 0, 1, 1, 0, 1, 1, 0, 2, 0, 1, 1, 0, 1, 0, 1};

enum class bass_style { bounce, drive, held };
enum class drum_style { build, groove, drive, breakdown };

// The mix: drums, bass and pads go dry; lead, arpeggios and bells also feed the echo.
float dry_left[song_frames];
float dry_right[song_frames];
float echo_left[song_frames];
float echo_right[song_frames];
stereo_bus dry{dry_left, dry_right, song_frames};
stereo_bus echoed{echo_left, echo_right, song_frames};

double section_end(section_id s) {
  return s + 1 < song_section_count ? song_sections[s + 1].start : song_seconds;
}

double beat_seconds(section_id s) {
  return (section_end(s) - song_sections[s].start) / song_sections[s].beats;
}

// The frame at which `beat` (counted from 0 at the section's start) falls.
int frame_at(section_id s, double beat) {
  return static_cast<int>(std::lround((song_sections[s].start + beat * beat_seconds(s)) * sample_rate));
}

// The chord that sounds at `beat` of a section.
const chord& chord_at(section_id s, double beat) {
  const progression& p = progressions[s];
  double end = 0.0;
  for (int i = 0; i < p.count; ++i) {
    end += p.steps[i].beats;
    if (beat < end) {
      return *p.steps[i].harmony;
    }
  }
  return *p.steps[p.count - 1].harmony;
}

// Sustained chords, the filter opening from cutoff_from to cutoff_to (Hz) over the section.
void lay_pads(section_id s, double cutoff_from, double cutoff_to, double gain) {
  const progression& p = progressions[s];
  double beat = 0.0;
  for (int i = 0; i < p.count; ++i) {
    const double progress = beat / song_sections[s].beats;
    const double cutoff = cutoff_from * std::pow(cutoff_to / cutoff_from, progress);
    const double held = p.steps[i].beats * beat_seconds(s);
    for (int tone : p.steps[i].harmony->tones) {
      play_pad(dry, frame_at(s, beat), held, tone, gain, cutoff);
    }
    beat += p.steps[i].beats;
  }
}

// Sixteenth-note arpeggios an octave above the chords from from_beat to to_beat, brightening as they go.
void lay_arpeggios(section_id s, double from_beat, double to_beat, double cutoff_from, double cutoff_to,
                   double gain) {
  const int first = static_cast<int>(from_beat * 4.0);
  const int last = static_cast<int>(to_beat * 4.0);
  for (int step = first; step < last; ++step) {
    const double beat = step / 4.0;
    const chord& harmony = chord_at(s, beat);
    const int index = arp_order[step % 16];
    const int note = index == 3 ? harmony.tones[0] + 24 : harmony.tones[index] + 12;
    const double progress = (beat - from_beat) / (to_beat - from_beat);
    const double cutoff = cutoff_from * std::pow(cutoff_to / cutoff_from, progress);
    const double pan = step % 2 == 0 ? -0.5 : 0.5;
    play_arp(echoed, frame_at(s, beat), 0.2 * beat_seconds(s), note, gain, pan, cutoff);
  }
}

// Short chord stabs on the pattern's sixteenths, up to to_beat.
void lay_stabs(section_id s, const int (&pattern)[16], double to_beat, double cutoff_hz, double gain) {
  const int last = static_cast<int>(to_beat * 4.0);
  for (int step = 0; step < last; ++step) {
    const int accent = pattern[step % 16];
    if (accent == 0) {
      continue;
    }
    const double level = accent == 2 ? gain : 0.7 * gain;
    const double held = 0.15 * beat_seconds(s);
    for (int tone : chord_at(s, step / 4.0).tones) {
      play_stab(dry, frame_at(s, step / 4.0), held, tone, level, cutoff_hz);
    }
  }
}

// The bass from from_beat to the section's end.
void lay_bass(section_id s, double from_beat, bass_style style, double gain) {
  const double beat_s = beat_seconds(s);
  if (style == bass_style::held) {
    const progression& p = progressions[s];
    double beat = 0.0;
    for (int i = 0; i < p.count; ++i) {
      if (beat >= from_beat) {
        play_bass(dry, frame_at(s, beat), p.steps[i].beats * beat_s - 0.05, p.steps[i].harmony->root, gain);
      }
      beat += p.steps[i].beats;
    }
    return;
  }
  const int* line = style == bass_style::bounce ? bounce_line : drive_line;
  const int first = static_cast<int>(from_beat * 4.0);
  const int last = song_sections[s].beats * 4;
  for (int step = first; step < last; ++step) {
    const int offset = line[step % 16];
    if (offset < 0) {
      continue;
    }
    const int next = line[(step + 1) % 16] < 0 ? 2 : 1;  // a note lasts until the next one starts
    const double held = next * 0.25 * beat_s * 0.8;
    play_bass(dry, frame_at(s, step / 4.0), held, chord_at(s, step / 4.0).root + offset, gain);
  }
}

// A melody on the lead, moved by `transpose` semitones.
void lay_melody(section_id s, const melody_note* notes, int count, int transpose, double gain) {
  const double eighth = 0.5 * beat_seconds(s);
  for (int i = 0; i < count; ++i) {
    const melody_note& n = notes[i];
    play_lead(echoed, frame_at(s, n.start / 2.0), n.length * eighth * 0.9, n.note + transpose, gain, 0.0);
  }
}

// A drum fill from from_beat to the section's end: rising sixteenth snares, zaps falling at the close.
void lay_fill(section_id s, double from_beat) {
  const int first = static_cast<int>(from_beat * 4.0);
  const int last = song_sections[s].beats * 4;
  play_kick(dry, frame_at(s, from_beat), kick_gain);
  for (int step = first; step < last; ++step) {
    const double rise = static_cast<double>(step - first + 1) / (last - first);
    play_snare(dry, frame_at(s, step / 4.0), snare_gain * (0.25 + 0.4 * rise));
    if (last - step <= 4) {
      const double from = 76.0 - 5.0 * (step - (last - 4));
      play_zap(dry, frame_at(s, step / 4.0), from, from - 24.0, 0.3, step % 2 == 0 ? -0.4 : 0.4);
    }
  }
}

// The section's drum pattern up to fill_from (in beats), then a fill if fill_from is before the end.
void lay_drums(section_id s, drum_style style, double fill_from) {
  const int last = static_cast<int>(fill_from * 4.0);
  for (int step = 0; step < last; ++step) {
    const int bar = step / 16;
    const int pos = step % 16;
    const int frame = frame_at(s, step / 4.0);
    const bool on_beat = pos % 4 == 0;
    const bool offbeat = pos % 4 == 2;
    const bool backbeat = pos == 4 || pos == 12;
    switch (style) {
      case drum_style::build:
        if (on_beat && (bar >= 4 || (bar >= 2 && pos % 8 == 0) || pos == 0)) {
          play_kick(dry, frame, kick_gain);
        }
        if (backbeat && bar >= 4) {
          play_snare(dry, frame, snare_gain);
        }
        if (offbeat && bar >= 2) {
          play_hat(dry, frame, hat_gain, false, 0.3);
        }
        if (pos % 2 == 1 && bar >= 4) {
          play_hat(dry, frame, 0.4 * hat_gain, false, -0.3);
        }
        break;
      case drum_style::groove:
        // A broken beat, lighter than the four-to-the-floor to come.
        if (pos == 0 || pos == 6 || pos == 8 || (bar % 2 == 1 && pos == 14)) {
          play_kick(dry, frame, kick_gain);
        }
        if (backbeat) {
          play_snare(dry, frame, snare_gain);
        }
        if (pos % 2 == 0) {
          play_hat(dry, frame, (offbeat ? 0.7 : 0.3) * hat_gain, false, 0.3);
        }
        break;
      case drum_style::drive:
        if (on_beat || (s == carpet && bar % 2 == 1 && pos == 14)) {
          play_kick(dry, frame, kick_gain);
        }
        if (backbeat) {
          play_snare(dry, frame, snare_gain);
        }
        if (offbeat) {
          play_hat(dry, frame, (s == greetings ? 0.8 : 0.6) * hat_gain, true, 0.25);
        } else {
          play_hat(dry, frame, (pos % 2 == 0 ? 0.6 : 0.45) * hat_gain, false, -0.25);
        }
        break;
      case drum_style::breakdown:
        if (step == 0) {
          play_kick(dry, frame, kick_gain);
        }
        if (pos == 8 && bar < 2) {
          play_snare(dry, frame, 0.6 * snare_gain);
        }
        if (offbeat && bar < 2) {
          play_hat(dry, frame, 0.5 * hat_gain, false, 0.3);
        }
        // The last bar rolls up into the carpet: eighths, then sixteenths, ever louder.
        if (bar == 2 && (pos < 8 ? pos % 2 == 0 : true)) {
          play_snare(dry, frame, snare_gain * (0.2 + 0.6 * pos / 15.0));
        }
        break;
    }
  }
  if (last < song_sections[s].beats * 4) {
    lay_fill(s, fill_from);
  }
}

// A crash, with a kick under it, on a section's first beat.
void lay_downbeat(section_id s) {
  const int frame = frame_at(s, 0.0);
  play_crash(dry, frame, crash_gain);
  play_kick(dry, frame, kick_gain);
}

void lay_title() {
  lay_pads(title, 700.0, 2600.0, pad_gain);
  lay_arpeggios(title, 0.0, 30.0, 1200.0, 5000.0, arp_gain);
  play_bass(dry, frame_at(title, 0.0), 4.0 * beat_seconds(title), a_minor.root, 0.8 * bass_gain);
  play_bass(dry, frame_at(title, 4.0), 4.0 * beat_seconds(title), f_major.root, 0.8 * bass_gain);
  lay_bass(title, 8.0, bass_style::bounce, bass_gain);
  lay_drums(title, drum_style::build, 28.0);
  play_riser(dry, frame_at(title, 20.0), frame_at(title, 30.0), 0.25);
}

void lay_figure() {
  lay_downbeat(figure);
  lay_pads(figure, 1800.0, 1800.0, 0.7 * pad_gain);
  lay_bass(figure, 0.0, bass_style::bounce, bass_gain);
  lay_drums(figure, drum_style::groove, 24.0);
  lay_melody(figure, theme, theme_length, 0, lead_gain);
  // A bright arpeggio of bells as the heart lights up, on the beat nearest to it.
  const double heart_beat = std::round((show_heart_after - song_sections[figure].start) / beat_seconds(figure));
  const int bell_notes[4] = {81, 84, 88, 93};
  for (int i = 0; i < 4; ++i) {
    play_bell(echoed, frame_at(figure, heart_beat + 0.5 * i), bell_notes[i], bell_gain, i % 2 == 0 ? -0.5 : 0.5);
  }
}

void lay_greetings() {
  lay_downbeat(greetings);
  lay_pads(greetings, 3000.0, 3000.0, pad_gain);
  lay_arpeggios(greetings, 0.0, 24.0, 3000.0, 3000.0, 0.7 * arp_gain);
  lay_stabs(greetings, offbeat_stabs, 23.0, 2600.0, stab_gain);
  lay_bass(greetings, 0.0, bass_style::drive, bass_gain);
  lay_drums(greetings, drum_style::drive, 23.0);
  lay_melody(greetings, greeting_tune, greeting_tune_length, 0, lead_gain);
}

void lay_cubes() {
  lay_downbeat(cubes);
  lay_pads(cubes, 3000.0, 900.0, 1.2 * pad_gain);
  lay_bass(cubes, 0.0, bass_style::held, bass_gain);
  lay_drums(cubes, drum_style::breakdown, 12.0);
  lay_melody(cubes, breakdown_tune, breakdown_tune_length, 0, 0.7 * lead_gain);
  play_riser(dry, frame_at(cubes, 4.0), frame_at(cubes, 12.0), 0.3);
}

void lay_carpet() {
  lay_downbeat(carpet);
  lay_pads(carpet, 2800.0, 2800.0, 0.8 * pad_gain);
  lay_arpeggios(carpet, 0.0, 24.0, 4500.0, 4500.0, arp_gain);
  lay_stabs(carpet, gated_stabs, 24.0, 3400.0, stab_gain);
  lay_bass(carpet, 0.0, bass_style::drive, bass_gain);
  lay_drums(carpet, drum_style::drive, 24.0);
  lay_melody(carpet, theme, theme_length, 0, 0.85 * lead_gain);
  lay_melody(carpet, theme, theme_length, 12, 0.4 * lead_gain);
}

void lay_closing() {
  lay_downbeat(closing);
  const double ring = song_seconds - song_sections[closing].start;
  for (int tone : a_minor.tones) {
    play_pad(dry, frame_at(closing, 0.0), ring, tone, 1.2 * pad_gain, 2200.0);
  }
  play_bass(dry, frame_at(closing, 0.0), ring, a_minor.root, bass_gain);
  play_lead(echoed, frame_at(closing, 0.0), 4.0 * beat_seconds(closing), 81, lead_gain, 0.0);
  play_bell(echoed, frame_at(closing, 0.0), 93, bell_gain, 0.0);
  // The chord falls away in eighths under the held note.
  const int falling[5] = {88, 84, 81, 76, 72};
  for (int i = 0; i < 5; ++i) {
    play_arp(echoed, frame_at(closing, 1.0 + 0.5 * i), 0.3, falling[i], arp_gain * (1.0 - 0.12 * i),
             i % 2 == 0 ? -0.5 : 0.5, 3500.0);
  }
}

void clear_mix() {
  for (int i = 0; i < song_frames; ++i) {
    dry_left[i] = 0.0f;
    dry_right[i] = 0.0f;
    echo_left[i] = 0.0f;
    echo_right[i] = 0.0f;
  }
}

}  // namespace

void render_song(std::int16_t* pcm) {
  clear_mix();
  lay_title();
  lay_figure();
  lay_greetings();
  lay_cubes();
  lay_carpet();
  lay_closing();
  // The echo's repeats join the dry mix; the echoed voices themselves join it too.
  add_echo(echoed, dry, echo_delay, echo_feedback, echo_wet);
  for (int i = 0; i < song_frames; ++i) {
    dry_left[i] += echo_left[i];
    dry_right[i] += echo_right[i];
  }
  master_to_pcm(dry, master_gain, fade_seconds, pcm);
}
