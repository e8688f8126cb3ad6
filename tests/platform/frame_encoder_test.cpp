// Frame encoder: the delta stream, decoded by a real terminal emulator after every frame, shows
// exactly that frame; cursor moves are the cheap ones; resizes clip and redraw.
#include "platform/frame_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"
#include "vterm_screen.h"

namespace {

struct frame {
    unsigned char chars[console_cells];
    std::uint16_t attrs[console_cells];
};

// Encoder state and output buffer, static-sized like the console's own.
struct encoder {
    terminal_screen screen;
    // Sized to frame_encoding_capacity and handed to encode_frame as a raw pointer, so one call's
    // output must fit in it.
    std::vector<char> out = std::vector<char>(frame_encoding_capacity);
    encoder() { terminal_screen_forget(screen); }
    std::string encode(const frame& f, bool truecolor, int columns = console_columns, int rows = console_rows) {
        // encode_frame returns how many bytes it wrote into out, so the string holds exactly one
        // frame's stream and nothing left over from earlier, longer frames.
        return std::string(out.data(), encode_frame(f.chars, f.attrs, columns, rows, truecolor, screen, out.data()));
    }
};

const unsigned char ramp_bytes[] = {0x20, 0x2E, 0x82, 0x3A, 0x5E, 0x2B, 0x2A, 0x2F, 0x5B, 0x6F, 0x33, 0xB0};

// Changes `fraction` of the cells of f at random: mostly shading characters, sometimes any byte;
// attributes from a few neighbours' values so that runs of equal colours occur as in the show.
void change_cells(frame& f, double fraction, std::mt19937& random) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> any(0, 255);
    std::uniform_int_distribution<int> ramp(0, sizeof ramp_bytes - 1);
    for (int i = 0; i < console_cells; ++i) {
        // A cell is rewritten with probability fraction: at 1.0 every cell is, since chance is
        // below 1, and at 0.0 none is, since chance is never below 0. A rewritten cell may still
        // end up with its old value.
        if (chance(random) >= fraction) continue;
        // Nine times in ten a byte from ramp_bytes, otherwise any byte from 0 to 255.
        f.chars[i] = chance(random) < 0.9 ? ramp_bytes[ramp(random)] : static_cast<unsigned char>(any(random));
        // Half the time the cell copies its left neighbour's attribute. Cell 0 has no neighbour,
        // so it always draws a random one.
        f.attrs[i] = chance(random) < 0.5 && i > 0 ? f.attrs[i - 1] : static_cast<std::uint16_t>(any(random));
    }
}

class DeltaStream : public ::testing::TestWithParam<bool> {};

TEST_P(DeltaStream, ShowsEveryFrameExactlyAtEveryDensityOfChange) {
    const bool truecolor = GetParam();
    // The fixed seed makes every run see the same frames, so a failing frame number can be
    // reproduced.
    std::mt19937 random(2026);
    static frame f;
    // The static frame lives on across both colour-mode instantiations, so it is cleared before
    // each run.
    std::memset(&f, 0, sizeof f);
    // Every cell is rewritten first, so the first encode is a whole-screen draw onto a blank
    // emulator.
    change_cells(f, 1.0, random);
    encoder enc;
    emulated_terminal term(console_rows, console_columns);
    // The sixty frames pass six times through these ten densities, from full redraws down to a
    // single cell and none.
    const double densities[] = {1.0, 0.5, 0.02, 0.0, 0.3, 0.001, 0.9, 0.1, 0.0, 0.05};
    for (int n = 0; n < 60; ++n) {
        const double density = densities[n % 10];
        change_cells(f, density, random);
        const std::string bytes = enc.encode(f, truecolor);
        // At density 0.0 change_cells rewrites no cell, so the encoder must find nothing to send.
        if (density == 0.0) {
            EXPECT_EQ(bytes, "") << "an unchanged frame sends nothing";
        }
        term.feed(bytes);
        // The emulator gets each frame's bytes on top of all earlier ones, so any cell the encoder
        // wrongly skips shows up here.
        ASSERT_EQ(screen_mismatch(term, f.chars, f.attrs, truecolor), "") << "frame " << n << " density " << density;
    }
}

TEST_P(DeltaStream, ClipsToASmallerTerminalAndRedrawsWhenItGrows) {
    const bool truecolor = GetParam();
    std::mt19937 random(437);
    static frame f;
    change_cells(f, 1.0, random);
    encoder enc;
    // The emulator is 30 rows by 60 columns, smaller than the console frame, and the encoder is
    // told the same size.
    emulated_terminal term(30, 60);
    for (int n = 0; n < 5; ++n) {
        term.feed(enc.encode(f, truecolor, 60, 30));
        // Nothing wrapped or scrolled: the top-left 60 x 30 cells are the frame's.
        ASSERT_EQ(screen_mismatch(term, f.chars, f.attrs, truecolor, 60, 30), "") << "frame " << n;
        change_cells(f, 0.3, random);
    }
    // The terminal grows past 80 x 50: the frame is drawn in full, the rest is blank.
    vterm_set_size(term.vt, 60, 100);
    const std::string bytes = enc.encode(f, truecolor, 100, 60);
    term.feed(bytes);
    EXPECT_EQ(screen_mismatch(term, f.chars, f.attrs, truecolor), "");
    for (int row = 0; row < 60; ++row) {
        // Rows inside the frame are checked only right of console_columns, and rows below it
        // across their full width. For example, row 10 checks columns 80 to 99 and row 55 checks 0
        // to 99.
        for (int column = row < console_rows ? console_columns : 0; column < 100; ++column) {
            const VTermScreenCell c = term.cell(row, column);
            ASSERT_EQ(term.character(row, column), 0x20u) << column << "," << row;
            ASSERT_TRUE(VTERM_COLOR_IS_DEFAULT_BG(&c.bg)) << column << "," << row;
        }
    }
}

// Names the two runs by colour mode instead of by index.
INSTANTIATE_TEST_SUITE_P(BothColourModes, DeltaStream, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Truecolor") : std::string("SixteenColours");
                         });

TEST(DeltaStream, PicksTheCheapestWayToTheNextChangedCell) {
    static frame base;
    for (int i = 0; i < console_cells; ++i) {
        base.chars[i] = '.';
        base.attrs[i] = 0x07;
    }
    struct change {
        int column, row;
    };
    const struct {
        const char* name;
        std::vector<change> cells;
        const char* body;  // between the synchronized-update brackets
    } cases[] = {
        {"one cell: full position", {{40, 10}}, "\x1b[11;41Hx"},
        {"first column: row alone", {{0, 10}}, "\x1b[11Hx"},
        {"one unchanged cell between: sent again", {{3, 2}, {5, 2}}, "\x1b[3;4Hx.x"},
        {"twenty between: forward", {{3, 2}, {24, 2}}, "\x1b[3;4Hx\x1b[20Cx"},
        {"start of the next row", {{79, 2}, {0, 3}}, "\x1b[3;80Hx\x1b[Ex"},
        {"next row, second column", {{79, 12}, {1, 13}}, "\x1b[13;80Hx\x1b[E\x1b[Cx"},
        {"two rows down, column 5: full position", {{79, 2}, {5, 4}}, "\x1b[3;80Hx\x1b[5;6Hx"},
        {"far down: full position", {{1, 0}, {30, 40}}, "\x1b[1;2Hx\x1b[41;31Hx"},
    };
    for (const auto& c : cases) {
        encoder enc;
        // Primes enc's screen state with base. The full draw it returns is thrown away.
        enc.encode(base, false);
        static frame next;
        next = base;
        // Cells are stored row by row: column 24 of row 2 is index 24 + 2 * console_columns.
        for (const change& cell : c.cells) next.chars[cell.column + cell.row * console_columns] = 'x';
        const std::string bytes = enc.encode(next, false);
        // Cursor positions are 1-based. In the twenty-between case, writing x at column 3 leaves
        // the cursor on column 4, so "\x1b[20C" reaches column 24. A single unchanged cell is sent
        // again as '.', one byte, rather than as a cursor move. Next row, second column uses
        // "\x1b[E\x1b[C", six bytes, against seven for "\x1b[14;2H".
        EXPECT_EQ(bytes, std::string("\x1b[?2026h") + c.body + "\x1b[?2026l") << c.name;
        emulated_terminal term(console_rows, console_columns);
        // A separate fresh encoder draws base onto the emulator. The delta from enc, which has
        // seen base, then has to land on that screen.
        term.feed(encoder().encode(base, false));
        term.feed(bytes);
        EXPECT_EQ(screen_mismatch(term, next.chars, next.attrs, false), "") << c.name;
    }
}

TEST(DeltaStream, ColourChangesNameOnlyTheColourThatChanged) {
    static frame base;
    for (int i = 0; i < console_cells; ++i) {
        base.chars[i] = '.';
        base.attrs[i] = 0x14;  // red on blue
    }
    encoder enc;
    enc.encode(base, false);
    static frame next;
    next = base;
    next.attrs[100] = 0x1C;  // foreground alone: bright red
    next.attrs[101] = 0x2C;  // then background alone: green
    next.attrs[102] = 0x41;  // then both
    // Attributes keep the foreground in the low nibble and the background in the high one. 0x1C
    // changes only the foreground and sends 91, and 0x2C changes only the background and sends 42.
    // 0x41 changes both and sends foreground then background, 34;41. The cursor goes to row 2,
    // column 21, because cell 100 is column 20 of row 1.
    EXPECT_EQ(enc.encode(next, false), "\x1b[?2026h\x1b[2;21H\x1b[91m.\x1b[42m.\x1b[34;41m.\x1b[?2026l");
}

// Few hundred consecutive frames of the real show at 60 frames per second, across the end of phase 1,
// with an identical frame and a resize to a smaller terminal and back in the middle.
TEST(RealShow, DecodedStreamShowsEveryFrameInBothColourModes) {
    build_colour_cube();
    // Frame 720 is at t = 12 s, and 300 frames later the last one is at (720 + 299) / 60, about
    // 16.98 s.
    constexpr int first_frame = 12 * 60;  // t = 12 s
    constexpr int frame_count = 300;
    constexpr int repeated_frame = 100;
    constexpr int shrink_at = 150, grow_at = 170;
    constexpr int small_columns = 70, small_rows = 40;
    // Index 0 is the 16-colour encoder and index 1 the 24-bit one. Each keeps its own screen state
    // and feeds its own emulator.
    encoder enc[2];
    emulated_terminal term16(console_rows, console_columns);
    emulated_terminal term24(console_rows, console_columns);
    emulated_terminal* terms[2] = {&term16, &term24};
    static frame f;
    std::size_t largest_delta = 0;
    for (int n = 0; n < frame_count; ++n) {
        const float t = static_cast<float>(first_frame + n) / 60.0f;
        draw_frame_at(t);
        std::memcpy(f.chars, char_plane, sizeof f.chars);
        std::memcpy(f.attrs, attr_plane, sizeof f.attrs);
        // Frames 150 to 169, twenty in all, are encoded for the 70 by 40 terminal.
        const bool small = n >= shrink_at && n < grow_at;
        if (n == shrink_at || n == grow_at) {
            for (emulated_terminal* term : terms) {
                // The emulators are resized before that frame is encoded, so its bytes are decoded
                // at the size they were made for.
                vterm_set_size(term->vt, small ? small_rows : console_rows, small ? small_columns : console_columns);
            }
        }
        const int columns = small ? small_columns : console_columns;
        const int rows = small ? small_rows : console_rows;
        for (int mode = 0; mode < 2; ++mode) {
            const bool truecolor = mode == 1;
            const std::string bytes = enc[mode].encode(f, truecolor, columns, rows);
            // The first frame and the two resize frames draw the whole screen, so only true deltas
            // count toward largest_delta.
            if (n > 0 && n != shrink_at && n != grow_at) largest_delta = std::max(largest_delta, bytes.size());
            terms[mode]->feed(bytes);
            ASSERT_EQ(screen_mismatch(*terms[mode], f.chars, f.attrs, truecolor, columns, rows), "")
                << "frame at t = " << t << (truecolor ? " in 24-bit colour" : " in 16 colours");
            if (n == repeated_frame) {
                // Encoding frame 100 a second time, with the state just updated, must yield no
                // bytes.
                EXPECT_EQ(enc[mode].encode(f, truecolor, columns, rows), "") << "the same frame again sends nothing";
            }
        }
    }
    EXPECT_GT(largest_delta, 0u) << "the show's frames change";
}

}  // namespace
