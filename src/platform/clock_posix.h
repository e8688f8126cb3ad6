// Clock on POSIX, job control side: how the console's stop and continue handlers keep time spent
// stopped out of the show's clock, and the instants of its readings for waits on the system clock.
#pragma once

#include <time.h>

#include <cstdint>

// The monotonic-clock instant at which clock_ms() will read `reading`, as time stands now (a later
// stop moves it on). For waits that end on the show's clock, e.g. the keyboard's.
timespec clock_instant_of(std::uint32_t reading);

// Notes that the process is about to stop itself (Ctrl+Z). Async-signal-safe; called by the
// console's SIGTSTP handler.
void clock_note_stop();

// Notes that the process runs again (SIGCONT): the time since the noted stop, or, for a stop that
// was not noted (SIGSTOP), since the last clock reading, is not counted by clock_ms. Safe to call
// more than once for one stop. Async-signal-safe; called by the console's signal handlers.
void clock_note_resume();
