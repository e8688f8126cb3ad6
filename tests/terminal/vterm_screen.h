// A real terminal emulator (libvterm) for tests: feeds it bytes and reads back what it shows.
#pragma once
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/cp437.h"
#include "terminal/terminal_text.h"
#include "terminal/view_mix.h"

// An emulated terminal of rows x columns with an alternate screen, UTF-8 input, and the title,
// cursor visibility and screen choice it was last told.
struct emulated_terminal {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    VTermScreenCallbacks callbacks{};
    std::string title;
    bool cursor_visible = true;
    bool alternate_screen = false;
    std::size_t bytes_fed = 0;
    int lines_scrolled = 0;  // lines pushed off the top of the main screen

    emulated_terminal(int rows, int columns) {
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        screen = vterm_obtain_screen(vt);
        vterm_screen_enable_altscreen(screen, 1);
        callbacks.settermprop = &emulated_terminal::on_property;
        callbacks.sb_pushline = &emulated_terminal::on_scroll;
        vterm_screen_set_callbacks(screen, &callbacks, this);
        vterm_screen_reset(screen, 1);
    }
    ~emulated_terminal() { vterm_free(vt); }
    emulated_terminal(const emulated_terminal&) = delete;
    emulated_terminal& operator=(const emulated_terminal&) = delete;

    static int on_scroll(int, const VTermScreenCell*, void* user) {
        static_cast<emulated_terminal*>(user)->lines_scrolled += 1;
        return 1;
    }

    static int on_property(VTermProp property, VTermValue* value, void* user) {
        auto* self = static_cast<emulated_terminal*>(user);
        if (property == VTERM_PROP_TITLE) self->title = value->string;
        if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean != 0;
        if (property == VTERM_PROP_ALTSCREEN) self->alternate_screen = value->boolean != 0;
        return 1;
    }

    // Feeds bytes in chunks of at most 4 KiB that end on UTF-8 character boundaries: libvterm 0.1.4
    // garbles a character split across two writes and fails on single writes of megabytes.
    void feed(const char* bytes, std::size_t count) {
        constexpr std::size_t chunk = 4096;
        std::size_t done = 0;
        while (done < count) {
            std::size_t end = done + chunk < count ? done + chunk : count;
            while (end < count && end > done + 1 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80) --end;
            vterm_input_write(vt, bytes + done, end - done);
            done = end;
        }
        bytes_fed += count;
    }
    void feed(const std::string& bytes) { feed(bytes.data(), bytes.size()); }

    // Feeds a piece of a longer stream (reads from a terminal device cut anywhere): an unfinished
    // UTF-8 character at its end is held back until the rest arrives.
    void feed_stream(const std::string& piece) {
        held += piece;
        std::size_t end = held.size();
        for (std::size_t back = 1; back <= 3 && back <= held.size(); ++back) {
            const unsigned char c = static_cast<unsigned char>(held[held.size() - back]);
            if ((c & 0xC0) == 0x80) continue;
            const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            if (need > back) end = held.size() - back;
            break;
        }
        feed(held.data(), end);
        held.erase(0, end);
    }
    std::string held;

    VTermScreenCell cell(int row, int column) const {
        VTermScreenCell c;
        vterm_screen_get_cell(screen, VTermPos{row, column}, &c);
        return c;
    }

    // The character shown at (row, column); an untouched cell counts as a blank.
    std::uint32_t character(int row, int column) const {
        const std::uint32_t ch = cell(row, column).chars[0];
        return ch == 0 ? 0x20 : ch;
    }

    VTermPos cursor() const {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
        return pos;
    }
};

// True when a libvterm colour is console colour `colour` as mode sends it: indexed (the ANSI
// index, or the xterm-256 one) or 24-bit.
inline bool shows_colour(const VTermColor& c, int colour, colour_mode mode) {
    if (mode == colour_mode::truecolor) {
        return VTERM_COLOR_IS_RGB(&c) && !VTERM_COLOR_IS_DEFAULT_FG(&c) && !VTERM_COLOR_IS_DEFAULT_BG(&c) &&
               c.rgb.red == console_rgb[colour][0] && c.rgb.green == console_rgb[colour][1] &&
               c.rgb.blue == console_rgb[colour][2];
    }
    const int index = mode == colour_mode::palette256 ? int(console_colour(colour, mode) & 255) : ansi_of_console(colour);
    return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == index;
}

// Describes how the emulated terminal's top-left columns x rows differ from the planes, "" when
// they show exactly their characters and colours.
inline std::string screen_mismatch(const emulated_terminal& term, const unsigned char* chars,
                                   const std::uint16_t* attrs, colour_mode mode, int columns = console_columns,
                                   int rows = console_rows) {
    std::string report;
    int shown = 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int i = column + row * console_columns;
            const VTermScreenCell c = term.cell(row, column);
            const std::uint32_t want = cp437_unicode[chars[i]];
            const std::uint32_t got = c.chars[0] == 0 ? 0x20 : c.chars[0];
            const bool same = got == want && shows_colour(c.fg, attrs[i] & 15, mode) &&
                              shows_colour(c.bg, (attrs[i] >> 4) & 15, mode) && c.width == 1;
            if (!same && shown++ < 5) {
                report += "cell (" + std::to_string(column) + "," + std::to_string(row) + "): want U+" +
                          std::to_string(want) + " attr " + std::to_string(attrs[i] & 0xFF) + ", got U+" +
                          std::to_string(got) + " fg type " + std::to_string(c.fg.type) + " idx " +
                          std::to_string(c.fg.indexed.idx) + " bg idx " + std::to_string(c.bg.indexed.idx) + "\n";
            }
        }
    }
    if (shown > 5) report += "... " + std::to_string(shown) + " cells differ\n";
    return report;
}

inline std::string screen_mismatch(const emulated_terminal& term, const unsigned char* chars,
                                   const std::uint16_t* attrs, bool truecolor, int columns = console_columns,
                                   int rows = console_rows) {
    return screen_mismatch(term, chars, attrs, truecolor ? colour_mode::truecolor : colour_mode::sixteen, columns,
                           rows);
}

// True when a libvterm colour is the terminal colour `want`: the same classic colour (indexed),
// the same xterm-256 index, or the same 24-bit colour.
inline bool shows_terminal_colour(const VTermColor& c, terminal_colour want) {
    if (is_palette_colour(want)) return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == (want & 255);
    if (!is_rgb_colour(want)) return VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx == ansi_of_console(int(want & 15));
    return VTERM_COLOR_IS_RGB(&c) && !VTERM_COLOR_IS_DEFAULT_FG(&c) && !VTERM_COLOR_IS_DEFAULT_BG(&c) &&
           c.rgb.red == ((want >> 16) & 255) && c.rgb.green == ((want >> 8) & 255) && c.rgb.blue == (want & 255);
}

inline std::string describe_colour(terminal_colour c) {
    if (c == any_colour) return "any";
    if (is_palette_colour(c)) return "index " + std::to_string(c & 255);
    if (!is_rgb_colour(c)) return "classic " + std::to_string(c & 15);
    return "rgb " + std::to_string((c >> 16) & 255) + "," + std::to_string((c >> 8) & 255) + "," +
           std::to_string(c & 255);
}

inline std::string describe_colour(const VTermColor& c) {
    if (VTERM_COLOR_IS_DEFAULT_FG(&c) || VTERM_COLOR_IS_DEFAULT_BG(&c)) return "default";
    if (VTERM_COLOR_IS_INDEXED(&c)) return "index " + std::to_string(c.indexed.idx);
    return "rgb " + std::to_string(c.rgb.red) + "," + std::to_string(c.rgb.green) + "," + std::to_string(c.rgb.blue);
}

// True when a block-view cell shows the colours of want's upper and lower halves (an upper half
// block in fg over bg, or a plain cell: fg any_colour, bg all over), whichever of upper half
// block, lower half block (colours the other way round), space (bg all over) or full block (fg
// all over) the terminal holds.
inline bool shows_halves(const VTermScreenCell& c, const terminal_cell& want) {
    const terminal_colour upper = want.fg == any_colour ? want.bg : want.fg;
    const std::uint32_t got = c.chars[0] == 0 ? 0x20 : c.chars[0];
    if (c.width != 1) return false;
    if (got == 0x2580) return shows_terminal_colour(c.fg, upper) && shows_terminal_colour(c.bg, want.bg);
    if (got == 0x2584) return shows_terminal_colour(c.fg, want.bg) && shows_terminal_colour(c.bg, upper);
    if (got == 0x20) return upper == want.bg && shows_terminal_colour(c.bg, want.bg);
    if (got == 0x2588) return upper == want.bg && shows_terminal_colour(c.fg, want.bg);
    return false;
}

// Describes how the emulated terminal's top-left grid.columns x grid.rows cells differ from the
// grid (character, both colours, single width; for block-view cells the colours of both halves),
// "" when they show it exactly.
inline std::string grid_mismatch(const emulated_terminal& term, const terminal_grid& grid) {
    std::string report;
    int shown = 0;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            const terminal_cell& want = grid.cells[column + row * grid.columns];
            const VTermScreenCell c = term.cell(row, column);
            const std::uint32_t got = c.chars[0] == 0 ? 0x20 : c.chars[0];
            const bool same = want.character == 0x2580 || want.fg == any_colour
                                  ? shows_halves(c, want)
                                  : got == want.character && shows_terminal_colour(c.fg, want.fg) &&
                                        shows_terminal_colour(c.bg, want.bg) && c.width == 1;
            if (!same && shown++ < 5) {
                report += "cell (" + std::to_string(column) + "," + std::to_string(row) + "): want U+" +
                          std::to_string(want.character) + " " + describe_colour(want.fg) + " on " +
                          describe_colour(want.bg) + ", got U+" + std::to_string(got) + " " +
                          describe_colour(c.fg) + " on " + describe_colour(c.bg) + "\n";
            }
        }
    }
    if (shown > 5) report += "... " + std::to_string(shown) + " cells differ\n";
    return report;
}

// The planes as the cell view at the terminal's top-left: one terminal cell per picture cell,
// classic colours or their 24-bit values.
inline void grid_of_planes(const unsigned char* chars, const std::uint16_t* attrs, bool truecolor, terminal_grid& grid,
                           int columns = console_columns, int rows = console_rows) {
    grid.columns = columns;
    grid.rows = rows;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int i = column + row * console_columns;
            const int fg = attrs[i] & 15, bg = (attrs[i] >> 4) & 15;
            auto colour = [truecolor](int k) {
                return truecolor ? rgb_colour(console_rgb[k][0], console_rgb[k][1], console_rgb[k][2]) : classic_colour(k);
            };
            grid.cells[column + row * columns] = {cp437_unicode[chars[i]], colour(fg), colour(bg)};
        }
    }
}
