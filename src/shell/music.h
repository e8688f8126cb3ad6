// Music start-up: checks the audio layer, opens the music file and starts it playing.
#pragma once

enum class music_outcome {
    playing,    // the music is playing
    no_music,   // the file could not be used: the show goes on silently, without a message
    error_box,  // wrong audio version or no device: the user was told, the show goes on silently
};

constexpr const char* music_file = "kaxo.mp3";
constexpr const char* audio_error_caption = "Incorrect BASS.DLL";
constexpr const char* audio_error_text =
    "The sound system could not be started, so the show goes on without sound.";

// Starts the music from the current directory; shows the error box when audio is unusable.
// Called once by main, after the screen is cleared and before the timeline starts.
music_outcome start_music();
