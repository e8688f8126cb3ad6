// Message box on Windows: MessageBoxA with no owner window and an OK button.
#include "platform/message_box.h"

#include <windows.h>

void message_box_show(const char* caption, const char* text) { MessageBoxA(nullptr, text, caption, MB_OK); }
