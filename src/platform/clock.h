// Clock: milliseconds since program start (time stopped not counted), and pauses.
#pragma once
#include <cstdint>

// Milliseconds of a monotonic clock since program start, not counting time the process spent
// stopped (job control); never goes back and does not wrap during the show.
std::uint32_t clock_ms();

// Sleeps for ms milliseconds.
void clock_pause(std::uint32_t ms);

// Sleeps until clock_ms() reads at least `reading`, in one sleep to the start of that millisecond;
// returns at once when it already does, and may return early on a signal (callers read the clock
// again). Used by the frame pacing.
void clock_pause_until(std::uint32_t reading);
