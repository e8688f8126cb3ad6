// Keyboard on a POSIX terminal (stub).
#include "platform/keyboard.h"
bool keyboard_hit() { return false; }
int keyboard_get() { return 0; }
