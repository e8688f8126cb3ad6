// Keyboard: non-blocking, non-echoing key polling. Only the shell calls it.
#pragma once

// True when a key is waiting. Never blocks.
bool keyboard_hit();

// The waiting key's code (27 for a lone ESC press); call only after keyboard_hit() was true.
int keyboard_get();
