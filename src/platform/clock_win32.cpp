// Clock on Windows: the multimedia timer, counted from program start, and Sleep for pauses.
#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace {
// Taken before main runs; unsigned subtraction stays right across the timer's 49-day wrap.
const DWORD program_start_ms = timeGetTime();
}  // namespace

std::uint32_t clock_ms() { return timeGetTime() - program_start_ms; }

void clock_pause(std::uint32_t ms) { Sleep(ms); }
