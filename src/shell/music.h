// Music start-up: finds the music file, checks the audio layer and starts the music playing.
#pragma once
#include <cstddef>

enum class music_outcome {
    playing,    // the music is playing
    no_music,   // no usable file: the show goes on silently, without a message
    error_box,  // wrong audio version or no device: the user was told, the show goes on silently
    escape,     // ESC was pressed on the notice: the program ends
};

constexpr const char* music_file = "kaxo.mp3";
constexpr std::size_t music_path_capacity = 4096;

#ifndef KAXO_DATA_DIR
#define KAXO_DATA_DIR "/usr/local/share/kaxo"
#endif
// The installed data folder that holds the music.
constexpr const char* music_data_dir = KAXO_DATA_DIR;

// How long the no-sound notice stays up when no key is pressed.
constexpr unsigned audio_notice_ms = 3000;
constexpr const char* audio_notice_caption = "No sound";
constexpr const char* audio_notice_text =
    "No sound device could be opened, so the show goes on without sound.\n"
    "\n"
    "For sound, check that a sound device is connected and not held by another program. "
    "To go without sound and without this notice, start kaxo with --mute.";

// Writes the path of the music beside the executable into out. False when the executable's
// folder cannot be told or the path does not fit.
bool music_beside_program(char* out, std::size_t size);

// The music to play: chosen when given (--music), else the first regular file among the music
// beside the executable, in the data folder and in the current folder; null when there is none.
// The returned text stays valid until the next call. Called by main before start-up.
const char* find_music(const char* chosen);

// True when path names an existing regular file (not a folder, FIFO or device).
bool music_file_usable(const char* path);

// Checks the audio layer, then opens path (null: no music) and starts it playing. When audio is
// unusable, shows the no-sound notice, which closes after audio_notice_ms or on a key.
// Called once by main, after the screen is cleared and before the timeline starts.
music_outcome start_music(const char* path);

// Starts the music again from its beginning, when it was started; for a show that loops.
void restart_music();
