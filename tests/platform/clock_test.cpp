// Clock: monotonic milliseconds, pauses that last their full time even when signals arrive, and
// pauses to the start of a given millisecond.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

void ignore_signal(int) {}

TEST(Clock, ReadingsNeverGoBackAndFollowTheSystemsMonotonicClock) {
    const auto steady_start = std::chrono::steady_clock::now();
    const std::uint32_t first = clock_ms();
    std::uint32_t last = first;
    for (int i = 0; i < 1000; ++i) {
        const std::uint32_t now = clock_ms();
        ASSERT_GE(now, last);
        last = now;
    }
    clock_pause(30);
    const std::uint32_t elapsed = clock_ms() - first;
    const auto steady_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - steady_start).count();
    EXPECT_GE(elapsed, 30u);
    // Whole milliseconds of the same clock, read within the steady interval (two truncations).
    EXPECT_LE(elapsed, static_cast<std::uint32_t>(steady_ms) + 2);
}

TEST(Clock, PauseUntilEndsOnceTheClockReadsTheGivenMillisecond) {
    // No signal comes here, so one call is the whole wait.
    for (const std::uint32_t ahead : {0u, 1u, 2u, 25u}) {
        const std::uint32_t reading = clock_ms() + ahead;
        clock_pause_until(reading);
        EXPECT_GE(clock_ms(), reading) << ahead << " ms ahead";
    }
}

TEST(Clock, PauseLastsItsFullTimeWhileSignalsInterruptIt) {
    struct sigaction action;
    struct sigaction previous;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = ignore_signal;  // no SA_RESTART: each signal interrupts the sleep
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous);

    const pthread_t sleeper = pthread_self();
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        while (!done) {
            pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    const std::uint32_t start = clock_ms();
    clock_pause(100);
    const std::uint32_t elapsed = clock_ms() - start;
    done = true;
    interrupter.join();
    sigaction(SIGUSR1, &previous, nullptr);
    EXPECT_GE(elapsed, 100u);
}

}  // namespace
