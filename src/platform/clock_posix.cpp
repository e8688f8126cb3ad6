// Clock on POSIX (stub).
#include "platform/clock.h"
#include <chrono>
#include <thread>
static const auto program_start = std::chrono::steady_clock::now();
std::uint32_t clock_ms() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - program_start).count());
}
void clock_pause(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
