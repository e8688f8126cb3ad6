// Console on a POSIX terminal (stub).
#include "platform/console.h"
void console_open() {}
void console_set_title(const char*) {}
void console_set_size(int, int) {}
void console_hide_cursor() {}
void console_clear() {}
void console_write_chars(const unsigned char*, int) {}
void console_write_attrs(const std::uint16_t*, int) {}
void console_present() {}
void console_restore() {}
