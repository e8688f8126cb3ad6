// Keyboard: non-blocking, non-echoing key polling. Only the shell calls it.
#pragma once
#include <cstdint>

// True when a key is waiting. Never blocks.
bool keyboard_hit();

// The waiting key's code (27 for a lone ESC press); call only after keyboard_hit() was true.
int keyboard_get();

// Waits until input comes or clock_ms() reads at least `reading`, whichever is first, sleeping all
// the while (also when the keys are not the program's to read); with the reading already reached, a
// poll that does not wait. True when input came: keyboard_hit tells whether it makes a key. Called
// by the show's frame pacing between frames.
bool keyboard_wait_until(std::uint32_t reading);
