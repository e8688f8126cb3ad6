// Golden screens: frames printed by kaxo-frame, sent through the console encoder and decoded by a
// real terminal emulator, show exactly the printed cells; and kaxo-frame prints what the show draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "terminal/frame_encoder.h"
#include "terminal/terminal_view.h"
#include "terminal/view_mix.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"
#include "vterm_screen.h"

namespace {

struct printed_frame {
    unsigned char chars[plane_cells];
    std::uint16_t attrs[plane_cells];
};

// Runs kaxo-frame --cells on the times and parses its frames (50 lines of 80 "CCAA" cells each).
std::vector<printed_frame> run_kaxo_frame(const std::string& times) {
    const std::string command = std::string(KAXO_BINARY_DIR) + "/kaxo-frame --cells " + times;
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<printed_frame> frames;
    if (!pipe) return frames;
    unsigned code = 0;
    int cell = 0;
    printed_frame frame{};
    while (std::fscanf(pipe, "%4x", &code) == 1) {
        frame.chars[cell] = static_cast<unsigned char>(code >> 8);
        frame.attrs[cell] = static_cast<std::uint16_t>(code & 0xFF);
        if (++cell == plane_cells) {
            frames.push_back(frame);
            cell = 0;
        }
    }
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_EQ(cell, 0) << "a partial frame was printed";
    return frames;
}

// Times across every phase and both switches, in the order the show reaches them.
const char* const golden_times = "0.5 3 12.99 13 21.03 24.52 30 35 40.29 46.3 52.5 55";

TEST(GoldenScreens, PrintedFramesDecodeToThePrintedCellsInBothColourModes) {
    const std::vector<printed_frame> frames = run_kaxo_frame(golden_times);
    ASSERT_EQ(frames.size(), 12u);
    static char bytes[frame_encoding_capacity];
    for (bool truecolor : {false, true}) {
        emulated_terminal term(screen_rows, screen_columns);
        static terminal_screen shown;
        static terminal_grid grid;
        terminal_screen_forget(shown);
        for (size_t i = 0; i < frames.size(); ++i) {
            grid_of_planes(frames[i].chars, frames[i].attrs, truecolor, grid);
            const size_t n = encode_frame(grid, terminal_charset::utf8, shown, bytes);
            term.feed(bytes, n);
            EXPECT_EQ(screen_mismatch(term, frames[i].chars, frames[i].attrs, truecolor), "")
                << "frame " << i << (truecolor ? " (24-bit)" : " (16 colours)");
        }
    }
}

// Where a view should land on a terminal, written out by hand for each size.
struct golden_view {
    const char* name;
    picture_view view;
    int columns, rows;   // the terminal
    int left, top;       // terminal cell of the first shown picture cell
    int first_row;       // first picture row shown
    int shown_rows;      // picture rows shown (all 80 columns are shown in every case)
};

const golden_view golden_views[] = {
    {"blocks 80x24", picture_view::blocks, 80, 24, 0, 0, 1, 48},
    {"blocks 80x25", picture_view::blocks, 80, 25, 0, 0, 0, 50},
    {"blocks 120x40", picture_view::blocks, 120, 40, 20, 7, 0, 50},
    {"blocks 200x60", picture_view::blocks, 200, 60, 60, 17, 0, 50},
    {"cells 80x50", picture_view::cells, 80, 50, 0, 0, 0, 50},
    {"cells 100x60", picture_view::cells, 100, 60, 10, 5, 0, 50},
};

terminal_colour expected_colour(int console_colour_index, bool truecolor) {
    const std::uint8_t* rgb = console_rgb[console_colour_index];
    return truecolor ? rgb_colour(rgb[0], rgb[1], rgb[2]) : classic_colour(console_colour_index);
}

terminal_colour expected_look(const printed_frame& f, int cell, bool truecolor) {
    if (!truecolor) return classic_colour(cell_look_classic(f.chars[cell], f.attrs[cell]));
    const rgb8 c = cell_look(f.chars[cell], f.attrs[cell]);
    return rgb_colour(c.red, c.green, c.blue);
}

// What every terminal cell must show: an upper half block in the looks of two picture cells, or a
// picture cell, or a black space.
void expected_screen(const printed_frame& f, const golden_view& v, bool truecolor, terminal_grid& grid) {
    grid.columns = v.columns;
    grid.rows = v.rows;
    const int per_row = v.view == picture_view::blocks ? 2 : 1;
    for (int row = 0; row < v.rows; ++row) {
        for (int column = 0; column < v.columns; ++column) {
            terminal_cell& want = grid.cells[column + row * v.columns];
            want = {' ', expected_colour(0, truecolor), expected_colour(0, truecolor)};
            const int picture_column = column - v.left;
            const int picture_row = v.first_row + (row - v.top) * per_row;
            if (picture_column < 0 || picture_column >= 80 || row < v.top || picture_row >= v.first_row + v.shown_rows) {
                continue;
            }
            const int cell = picture_column + picture_row * 80;
            if (v.view == picture_view::cells) {
                want = {cp437_unicode[f.chars[cell]], expected_colour(f.attrs[cell] & 15, truecolor),
                        expected_colour((f.attrs[cell] >> 4) & 15, truecolor)};
            } else {
                want = {0x2580, expected_look(f, cell, truecolor), expected_look(f, cell + 80, truecolor)};
            }
        }
    }
}

TEST(GoldenScreens, EveryViewAndSizeDecodesToTheViewAfterEveryFrameInBothColourModes) {
    const std::vector<printed_frame> frames = run_kaxo_frame(golden_times);
    ASSERT_EQ(frames.size(), 12u);
    build_colour_cube();
    static char bytes[frame_encoding_capacity];
    static terminal_screen shown;
    static terminal_grid grid, want;
    for (bool truecolor : {false, true}) {
        for (const golden_view& v : golden_views) {
            emulated_terminal term(v.rows, v.columns);
            terminal_screen_forget(shown);
            for (size_t i = 0; i < frames.size(); ++i) {
                build_view_grid(frames[i].chars, frames[i].attrs, v.view, truecolor, terminal_charset::utf8, v.columns,
                                v.rows, grid);
                term.feed(bytes, encode_frame(grid, terminal_charset::utf8, shown, bytes));
                expected_screen(frames[i], v, truecolor, want);
                ASSERT_EQ(grid_mismatch(term, want), "")
                    << v.name << ", frame " << i << (truecolor ? " (24-bit)" : " (16 colours)");
            }
        }
    }
}

TEST(GoldenScreens, AResizeMidStreamSwitchesViewAndRedrawsWithoutATrace) {
    const std::vector<printed_frame> frames = run_kaxo_frame(golden_times);
    ASSERT_EQ(frames.size(), 12u);
    build_colour_cube();
    const golden_view& cells = golden_views[4];
    const golden_view& blocks = golden_views[0];
    static char bytes[frame_encoding_capacity];
    static terminal_screen shown;
    static terminal_grid grid, want;
    for (bool truecolor : {false, true}) {
        emulated_terminal term(50, 80);
        terminal_screen_forget(shown);
        for (size_t i = 0; i < frames.size(); ++i) {
            const golden_view& v = i >= 4 && i < 8 ? blocks : cells;  // 80 x 50, then 80 x 24, then back
            vterm_set_size(term.vt, v.rows, v.columns);
            term.lines_scrolled = 0;  // a terminal that shrinks pushes lines off itself
            const picture_view view = pick_view(console_view::automatic, v.columns, v.rows, terminal_charset::utf8);
            ASSERT_EQ(view, v.view);
            build_view_grid(frames[i].chars, frames[i].attrs, view, truecolor, terminal_charset::utf8, v.columns, v.rows,
                            grid);
            term.feed(bytes, encode_frame(grid, terminal_charset::utf8, shown, bytes));
            expected_screen(frames[i], v, truecolor, want);
            ASSERT_EQ(grid_mismatch(term, want), "") << v.name << ", frame " << i << (truecolor ? " (24-bit)" : "");
            EXPECT_EQ(term.lines_scrolled, 0) << "nothing scrolled";
        }
    }
}

TEST(GoldenScreens, ConsecutiveShowFramesStayExactInEveryStreamThroughAResizeAndARepeatedFrame) {
    // Runs of frames 2 ms apart across the scene switches, cells on 80 x 50, then blocks on 80 x 24
    // after a resize, then cells again; the frame after each run repeats it and must send nothing.
    build_colour_cube();
    const struct {
        float start;
        int columns, rows;
    } runs[] = {{12.95f, 80, 50}, {24.5f, 80, 24}, {35.0f, 80, 24}, {40.27f, 80, 50}, {52.0f, 80, 50}};
    constexpr int frames_per_run = 25;
    static char bytes[frame_encoding_capacity];
    static terminal_screen shown;
    static terminal_grid grid;
    for (frame_order order : {frame_order::rows, frame_order::groups, frame_order::shorter}) {
        for (bool truecolor : {false, true}) {
            emulated_terminal term(50, 80);
            terminal_screen_forget(shown);
            for (const auto& run : runs) {
                vterm_set_size(term.vt, run.rows, run.columns);
                term.lines_scrolled = 0;  // a terminal that shrinks pushes lines off itself
                const picture_view view = pick_view(console_view::automatic, run.columns, run.rows,
                                                    terminal_charset::utf8);
                for (int k = 0; k <= frames_per_run; ++k) {
                    const float t = run.start + 0.002f * static_cast<float>(k < frames_per_run ? k : k - 1);
                    draw_frame_at(t);
                    build_view_grid(char_plane, attr_plane, view, truecolor, terminal_charset::utf8, run.columns,
                                    run.rows, grid);
                    const std::size_t n = encode_frame(grid, terminal_charset::utf8, shown, bytes, order);
                    if (k == frames_per_run) {
                        EXPECT_EQ(n, 0u) << "a repeated frame at t=" << t;
                    }
                    term.feed(bytes, n);
                    ASSERT_EQ(grid_mismatch(term, grid), "")
                        << "order " << static_cast<int>(order) << ", t=" << t << (truecolor ? " (24-bit)" : "");
                }
                EXPECT_EQ(term.lines_scrolled, 0) << "order " << static_cast<int>(order) << ", run at " << run.start;
            }
        }
    }
}

TEST(GoldenScreens, KaxoFramePrintsWhatTheShowDraws) {
    const std::vector<printed_frame> frames = run_kaxo_frame(golden_times);
    ASSERT_EQ(frames.size(), 12u);
    build_colour_cube();
    const float times[] = {0.5f, 3.0f, 12.99f, 13.0f, 21.03f, 24.52f, 30.0f, 35.0f, 40.29f, 46.3f, 52.5f, 55.0f};
    for (size_t i = 0; i < frames.size(); ++i) {
        draw_frame_at(times[i]);
        int differ = 0;
        for (int cell = 0; cell < plane_cells; ++cell) {
            differ += char_plane[cell] != frames[i].chars[cell] || attr_plane[cell] != frames[i].attrs[cell];
        }
        EXPECT_EQ(differ, 0) << "t=" << times[i];
    }
}

}  // namespace
