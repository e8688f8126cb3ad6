// Audio: plays one music file in the background, never waiting on the file's disk. Only the shell
// and the audio tests call it.
#pragma once
#include <cstdint>

// Interface version; the high 16 bits are 0x0204.
std::uint32_t audio_version();

// Opens the output device (-1 = default) at the given rate. False on failure.
bool audio_init(int device, std::uint32_t frequency);

// Why the last audio_init failed, with the sound system's own words where it gave some (e.g.
// "the default device could not be opened: No such file or directory"); null after a success or
// before any call. Stays valid until the next audio_init.
const char* audio_init_failure();

// Longest list of places audio_stream_create_file looks in, and the longest path of one.
constexpr int audio_max_paths = 6;
constexpr int audio_path_capacity = 4096;

// Starts looking for the music: the first of paths[0..count) that opens as a regular file. The
// looking and reading happen away from the caller's thread, so a disk that stops answering never
// holds it up. A nonzero stream handle; 0 when count is out of 1..audio_max_paths, a path is null
// or too long, or the looking could not be started. Works with or without an open device; a new
// call replaces the previous stream.
std::uint32_t audio_stream_create_file(const char* const* paths, int count);

// What the look for the stream's music came to.
enum class audio_lookup {
    pending,      // no answer yet (the disk has not answered in time)
    found,        // a regular file opened; audio_stream_path says which
    missing,      // nothing at any of the paths
    not_regular,  // the last path tried is a folder, FIFO or device
    unreadable,   // the last path tried exists but could not be opened
    no_stream,    // not a current stream
};

// Waits up to timeout_ms for the look to end and says what it came to. Called by the shell before
// it takes the terminal (a bounded wait), and at any time after with 0.
audio_lookup audio_stream_lookup(std::uint32_t stream, std::uint32_t timeout_ms);

// The path the stream plays (one of those given), or null while it is not known.
const char* audio_stream_path(std::uint32_t stream);

// Why the stream will not play (a short phrase such as "not an MP3 file"), or null when nothing has
// gone wrong so far. Stays valid for the run.
const char* audio_stream_failure(std::uint32_t stream);

// True while the stream's playback runs (looking, checking or playing).
bool audio_stream_busy(std::uint32_t stream);

// Starts the stream playing from from_seconds (0 = its beginning; 0 to 3600) and returns at once;
// a stream that plays is started again there. The file is checked on the playback thread: a file
// without music ends playback with audio_stream_failure set. False when it cannot start.
bool audio_play(std::uint32_t stream, double from_seconds);

// Stops all playback and releases the device. Never waits long on playback that does not stop (a
// device that takes no more sound): that is left to end with the process. Safe when never
// initialised and when called twice.
void audio_free();
