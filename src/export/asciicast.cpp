// Asciicast: header and output events of an asciicast v2 recording.
#include "export/asciicast.h"

#include "terminal/terminal_text.h"

namespace {

// Escaped text is written in pieces of this buffer.
char escaped[64 * 1024];

// The letter of JSON's two-character escape for c (quote, backslash, and the control bytes BS, HT,
// LF, FF and CR), or 0 when c has none. Backspaces and carriage returns are cursor moves, so the
// short forms keep moves cheap in a recording.
char short_escape_of(unsigned char c) {
    switch (c) {
        case '"': return '"';
        case '\\': return '\\';
        case '\b': return 'b';
        case '\t': return 't';
        case '\n': return 'n';
        case '\f': return 'f';
        case '\r': return 'r';
        default: return 0;
    }
}

}  // namespace

bool cast_write_header(std::FILE* file, const cast_header& header) {
    char palette[16 * 8];
    char* p = palette;
    for (int ansi = 0; ansi < 16; ++ansi) {
        const std::uint8_t* rgb = console_rgb[ansi_of_console(ansi)];  // the swap is its own inverse
        p += std::snprintf(p, 9, ansi ? ":#%02x%02x%02x" : "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
    }
    const int written = std::fprintf(
        file,
        "{\"version\": 2, \"width\": %d, \"height\": %d, \"duration\": %.3f, \"title\": \"%s\", "
        "\"env\": {\"TERM\": \"xterm-256color\"}, "
        "\"theme\": {\"fg\": \"#c0c0c0\", \"bg\": \"#000000\", \"palette\": \"%s\"}}\n",
        header.width, header.height, header.duration, header.title, palette);
    return written > 0;
}

bool cast_write_output(std::FILE* file, long time_ms, const char* bytes, std::size_t count) {
    static const char hex[] = "0123456789abcdef";
    if (std::fprintf(file, "[%ld.%03ld, \"o\", \"", time_ms / 1000, time_ms % 1000) < 0) return false;
    char* p = escaped;
    char* const end = escaped + sizeof escaped - 8;
    for (std::size_t i = 0; i < count; ++i) {
        if (p >= end) {
            const std::size_t length = static_cast<std::size_t>(p - escaped);
            if (std::fwrite(escaped, 1, length, file) != length) return false;
            p = escaped;
        }
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        const char short_escape = short_escape_of(c);
        if (short_escape != 0) {
            *p++ = '\\';
            *p++ = short_escape;
        } else if (c < 0x20 || c == 0x7F) {
            *p++ = '\\';
            *p++ = 'u';
            *p++ = '0';
            *p++ = '0';
            *p++ = hex[c >> 4];
            *p++ = hex[c & 15];
        } else {
            *p++ = static_cast<char>(c);
        }
    }
    const std::size_t length = static_cast<std::size_t>(p - escaped);
    if (std::fwrite(escaped, 1, length, file) != length) return false;
    return std::fputs("\"]\n", file) >= 0;
}
