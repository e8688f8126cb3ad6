// Asciicast: the asciicast v2 recording format, a JSON header line then one JSON event per line.
#pragma once
#include <cstddef>
#include <cstdio>

#include "terminal/byte_costs.h"

// What the bytes of an event cost as cast_write_output writes them: ESC as "\u001b", BS and CR as
// "\b" and "\r", quote and backslash escaped; anything else as it is.
constexpr byte_costs cast_byte_costs{6, 2, 2};

// What the header says about a recording.
struct cast_header {
    int width;        // terminal columns
    int height;       // terminal rows
    double duration;  // seconds, time of the last event
    const char* title;
};

// Writes the header line. Its theme is the 16 console colours in ANSI order (the palette a player
// uses for colours 0..15), on a black background with light grey text. Returns false on a write error.
bool cast_write_header(std::FILE* file, const cast_header& header);

// Writes one output event [time, "o", bytes] with time in milliseconds (printed as seconds with three
// decimals, so the text is exactly ms / 1000). bytes must be UTF-8; control bytes, quotes and
// backslashes are escaped as JSON requires, each in its shortest form (cast_byte_costs gives the
// lengths). Returns false on a write error.
bool cast_write_output(std::FILE* file, long time_ms, const char* bytes, std::size_t count);
