// Message box: a notice that closes on a key or by itself after a while.
#pragma once

// How a notice was closed.
enum class message_box_close {
    key,      // a key other than ESC, or an OK button
    escape,   // ESC (or a Cancel button): the user wants the program to end
    timeout,  // nobody answered within the time, or nobody could be shown the notice
};

// Shows text under caption until a key is pressed or timeout_ms milliseconds have passed, and
// says how it was closed. Returns at once (timeout) when there is no screen to show it on.
// Called by the shell's music start-up.
message_box_close message_box_show(const char* caption, const char* text, unsigned timeout_ms);
