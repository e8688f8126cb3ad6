// Message box on a POSIX terminal (stub).
#include "platform/message_box.h"
void message_box_show(const char*, const char*) {}
