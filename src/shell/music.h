// Music: where the music file is looked for, starting it, and the line after the show that says
// why named or found music could not be played.
#pragma once
#include <cstddef>
#include <cstdint>

enum class music_outcome {
    playing,    // the music is starting (its file is checked on the playback thread)
    no_music,   // no music: the show goes on silently, without a message
    error_box,  // wrong audio version or no device: the user was told, the show goes on silently
    escape,     // ESC was pressed on the notice: the program ends
};

constexpr const char* music_file = "kaxo.mp3";
constexpr std::size_t music_path_capacity = 4096;
constexpr int music_max_places = 4;

#ifndef KAXO_DATA_DIR
#define KAXO_DATA_DIR "/usr/local/share/kaxo"
#endif
#ifndef KAXO_DATA_FROM_BIN
#define KAXO_DATA_FROM_BIN "../share/kaxo"
#endif
// The installed data folder that holds the music, as configured at build time.
constexpr const char* music_data_dir = KAXO_DATA_DIR;
// The same folder relative to the installed program's folder, for an installation whose prefix
// was chosen at install time or that has been moved.
constexpr const char* music_data_from_bin = KAXO_DATA_FROM_BIN;

// How long main waits, before it takes the terminal, to learn whether a music file named on the
// command line is there; a disk that has not answered by then is left to the playback thread.
constexpr std::uint32_t named_music_wait_ms = 500;

// How long the no-sound notice stays up when no key is pressed.
constexpr unsigned audio_notice_ms = 3000;
constexpr const char* audio_notice_caption = "No sound";
constexpr const char* audio_notice_text =
    "No sound device could be opened, so the show goes on without sound.\n"
    "\n"
    "For sound, check that a sound device is connected and not held by another program. "
    "To go without sound and without this notice, start kaxo with --mute.";

// The places the music is looked for, in order.
struct music_places {
    char paths[music_max_places][music_path_capacity];
    int count = 0;
};

// Lists the places: only chosen when given (--music); else the music beside the executable, in
// the data folder beside the installed program, in the configured data folder, and in the current
// folder (each once; those whose path cannot be told or does not fit are left out).
void list_music_places(const char* chosen, music_places& places);

// Starts looking for the music in places, away from the main thread, and remembers the stream.
// For music named on the command line (named true) it waits up to named_music_wait_ms to know the
// file is there; false when it is missing or not a regular file (a usage error). Called by main
// before it takes the terminal.
bool prepare_music(const music_places& places, bool named);

// Checks the audio layer, then starts the prepared music playing from from_seconds (0 to 55). When
// audio is unusable, shows the no-sound notice, which closes after audio_notice_ms or on a key,
// and notes why for the line after the show.
// Called once by main, after the screen is cleared and before the timeline starts.
music_outcome start_music(double from_seconds);

// Starts the music again from its beginning, when it was started; for a show that loops.
void restart_music();


// Writes into out (size bytes) the line that says why no sound device opened ("kaxo: no sound:
// ..." in the sound system's words), or else why named or found music could not be played
// ("kaxo: could not play 'x.wav': not an MP3 file"); no newline. False, with out empty, when
// there is nothing to say.
bool music_failure_line(char* out, std::size_t size);

// Notes the line about the music (once), then stops the music and frees the audio. Called by main
// when the show is over, and at exit.
void stop_music();

// Prints the noted line about the music, once, on standard error. Called after the terminal has
// been given back: by main at the end of the show, and at exit after ESC.
void print_music_line();
