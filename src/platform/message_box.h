// Message box: a modal notice with an OK button.
#pragma once

// Shows text under caption and returns when the user closed it (at once when nobody can answer).
void message_box_show(const char* caption, const char* text);
