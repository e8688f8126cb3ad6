// Terminal text (stub).
#include "platform/terminal_text.h"
// Never reports a truecolour request, and frame text writes nothing, returning zero bytes.
bool terminal_truecolor_requested() { return false; }
std::size_t terminal_frame_text(const unsigned char*, const std::uint16_t*, bool, char*, std::size_t) { return 0; }
