// Clock on POSIX: milliseconds of the monotonic clock since program start, not counting the time
// the process spent stopped, and pauses.
#include "platform/clock.h"
#include "platform/clock_posix.h"

#include <time.h>

#include <atomic>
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

// Time spent stopped so far, and what a resume measures from. Written by signal handlers (on the
// main thread) and by clock_ms, hence lock-free atomics.
std::atomic<std::int64_t> stopped_ns{0};
std::atomic<std::int64_t> stop_noted_ns{0};  // 0: no stop noted
std::atomic<std::int64_t> last_seen_ns{0};   // the last reading, or the last resume
static_assert(std::atomic<std::int64_t>::is_always_lock_free, "used by signal handlers");

}  // namespace

void clock_note_stop() { stop_noted_ns.store(monotonic_ns()); }

void clock_note_resume() {
    const std::int64_t now = monotonic_ns();
    const std::int64_t noted = stop_noted_ns.exchange(0);
    const std::int64_t from = noted != 0 ? noted : last_seen_ns.load();
    if (from > 0 && now > from) stopped_ns.fetch_add(now - from);
    last_seen_ns.store(now);
}

std::uint32_t clock_ms() {
    // A resume between the two loads of stopped_ns would pair a reading from before the stop with
    // the stop already taken off (or the reverse): read again.
    std::int64_t now = 0;
    std::int64_t stopped = 0;
    do {
        stopped = stopped_ns.load();
        now = monotonic_ns();
    } while (stopped != stopped_ns.load());
    last_seen_ns.store(now);
    const std::int64_t elapsed = now - start_ns() - stopped;
    // Whole milliseconds; 49.7 days pass before this wraps.
    return elapsed > 0 ? static_cast<std::uint32_t>(elapsed / 1000000) : 0u;
}

timespec clock_instant_of(std::uint32_t reading) {
    const std::int64_t at = start_ns() + stopped_ns.load() + static_cast<std::int64_t>(reading) * 1000000;
    timespec instant;
    instant.tv_sec = static_cast<time_t>(at / 1000000000);
    instant.tv_nsec = static_cast<long>(at % 1000000000);
    return instant;
}

void clock_pause_until(std::uint32_t reading) {
    if (clock_ms() >= reading) return;
    const timespec deadline = clock_instant_of(reading);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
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
