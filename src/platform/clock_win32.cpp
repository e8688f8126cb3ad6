// Clock on Windows: the multimedia timer at 1 ms resolution, counted from program start, and
// Sleep for pauses.
#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

#include <cstdlib>

namespace {
// The finest timer period: without it the timer and Sleep may step in 5 to 15 ms.
constexpr UINT timer_period_ms = 1;

void end_timer_period() { timeEndPeriod(timer_period_ms); }

// Asks for the fine period before the first reading, and gives it back at exit.
DWORD start_clock() {
    if (timeBeginPeriod(timer_period_ms) == TIMERR_NOERROR) std::atexit(end_timer_period);
    return timeGetTime();
}

// Taken before main runs; unsigned subtraction stays right across the timer's 49-day wrap.
const DWORD program_start_ms = start_clock();
}  // namespace

std::uint32_t clock_ms() { return timeGetTime() - program_start_ms; }

void clock_pause(std::uint32_t ms) { Sleep(ms); }

void clock_pause_until(std::uint32_t reading) {
    const std::uint32_t now = clock_ms();
    if (reading > now) Sleep(reading - now);
}
