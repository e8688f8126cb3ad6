// Music reader: reads the music file in a process of its own, so that a disk that stops answering
// holds up neither a thread of the show nor its exit. Used by the POSIX audio layer only.
#pragma once
#include <cstdint>

// What the reader says first, before the file's bytes: which path it opened, or why none.
struct audio_reader_header {
    std::int32_t index;  // the path opened (0..count-1), or -1 for none
    std::int32_t error;  // for none: the errno of the last path tried, or reader_not_regular
};
constexpr std::int32_t reader_not_regular = -1;

// Starts a reader over paths[0..count): it opens the first that is a regular file and writes the
// header and then the file's bytes to its end into a pipe. Returns the pipe's read end
// (non-blocking, close-on-exec), or -1 when no reader could be started. The reader ends by itself
// at the file's end, or when the read end has been closed and its next write fails; nothing waits
// for it.
int audio_reader_start(const char* const* paths, int count);
