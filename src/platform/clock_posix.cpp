// Clock on POSIX: milliseconds of the monotonic clock since program start, and pauses.
#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <cstdint>

namespace {

std::int64_t monotonic_ns() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The program's start: the first reading, taken while the program loads (below) or by an earlier
// caller, whichever comes first, and never again.
std::int64_t start_ns() {
    static const std::int64_t start = monotonic_ns();
    return start;
}

const std::int64_t start_at_load = start_ns();

}  // namespace

std::uint32_t clock_ms() {
    // Whole milliseconds since start; 49.7 days pass before this wraps.
    return static_cast<std::uint32_t>((monotonic_ns() - start_ns()) / 1000000);
}

void clock_pause(std::uint32_t ms) {
    // An absolute deadline, so that signals (a resize, a return from suspension) don't lengthen it.
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000;
    }
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}
