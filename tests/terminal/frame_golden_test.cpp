// Golden screens: frames printed by kaxo-frame, sent through the console encoder and decoded by a
// real terminal emulator, show exactly the printed cells; kaxo-frame prints what the show draws; and
// the real show in every view, size, colour mode and stream order decodes to the screen written out
// for it.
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

// One size of the terminal in a run of the real show, with where the view must land on it, written
// out by hand: the terminal cell of the first shown picture cell, the first picture column and row
// shown, and how many picture columns and rows are shown.
struct show_step {
    int columns, rows;
    double aspect;  // cell height over width
    picture_view view;  // what the chosen view comes to on this terminal
    int left, top, first_column, first_row, shown_columns, shown_rows;
    float start;    // first frame's time; below 0 for the golden times
    int frames;     // frames `spacing` apart from start (ignored for the golden times)
};

constexpr double tall = usual_cell_aspect;
constexpr double square = 1.0;
constexpr float golden = -1.0f;
using pv = picture_view;

// Every view at the sizes that matter: too small, just the block view, between, just the wide view,
// larger, a square-cell terminal, and one larger than the grid.
const show_step cells_sizes[] = {
    {80, 24, tall, pv::cells, 0, 0, 0, 13, 80, 24, golden, 0},
    {80, 25, tall, pv::cells, 0, 0, 0, 12, 80, 25, golden, 0},
    {120, 40, tall, pv::cells, 20, 0, 0, 5, 80, 40, golden, 0},
    {160, 50, tall, pv::cells, 40, 0, 0, 0, 80, 50, golden, 0},
    {200, 60, tall, pv::cells, 60, 5, 0, 0, 80, 50, golden, 0},
    {100, 60, square, pv::cells, 10, 5, 0, 0, 80, 50, golden, 0},
};
const show_step blocks_sizes[] = {
    {80, 24, tall, pv::blocks, 0, 0, 0, 1, 80, 48, golden, 0},
    {80, 25, tall, pv::blocks, 0, 0, 0, 0, 80, 50, golden, 0},
    {120, 40, tall, pv::blocks, 20, 7, 0, 0, 80, 50, golden, 0},
    {160, 50, tall, pv::blocks, 40, 12, 0, 0, 80, 50, golden, 0},
    {200, 60, tall, pv::blocks, 60, 17, 0, 0, 80, 50, golden, 0},
    {100, 60, square, pv::blocks, 10, 17, 0, 0, 80, 50, golden, 0},
};
const show_step wide_sizes[] = {
    {80, 24, tall, pv::wide, 0, 0, 20, 13, 40, 24, golden, 0},
    {80, 25, tall, pv::wide, 0, 0, 20, 12, 40, 25, golden, 0},
    {120, 40, tall, pv::wide, 0, 0, 10, 5, 60, 40, golden, 0},
    {160, 50, tall, pv::wide, 0, 0, 0, 0, 80, 50, golden, 0},
    {200, 60, tall, pv::wide, 20, 5, 0, 0, 80, 50, golden, 0},
    {100, 60, square, pv::wide, 0, 5, 15, 0, 50, 50, golden, 0},
};
const show_step automatic_sizes[] = {
    {80, 24, tall, pv::blocks, 0, 0, 0, 1, 80, 48, golden, 0},
    {80, 25, tall, pv::blocks, 0, 0, 0, 0, 80, 50, golden, 0},
    {120, 40, tall, pv::blocks, 20, 7, 0, 0, 80, 50, golden, 0},
    {160, 50, tall, pv::wide, 0, 0, 0, 0, 80, 50, golden, 0},
    {200, 60, tall, pv::wide, 20, 5, 0, 0, 80, 50, golden, 0},
    {100, 60, square, pv::cells, 10, 5, 0, 0, 80, 50, golden, 0},
    {80, 24, square, pv::cells, 0, 0, 0, 13, 80, 24, golden, 0},
    {600, 300, tall, pv::wide, 220, 125, 0, 0, 80, 50, golden, 0},
};
// Hundreds of consecutive frames at 60 per second across the end of the first phase, shrunk and
// grown back in the middle.
const show_step cells_60fps[] = {
    {80, 50, tall, pv::cells, 0, 0, 0, 0, 80, 50, 12.0f, 150},
    {70, 40, tall, pv::cells, 0, 0, 5, 5, 70, 40, 14.5f, 20},
    {80, 50, tall, pv::cells, 0, 0, 0, 0, 80, 50, 14.85f, 70},
};
const show_step blocks_60fps[] = {
    {80, 25, tall, pv::blocks, 0, 0, 0, 0, 80, 50, 12.0f, 150},
    {70, 20, tall, pv::blocks, 0, 0, 5, 5, 70, 40, 14.5f, 20},
    {90, 30, tall, pv::blocks, 5, 2, 0, 0, 80, 50, 14.85f, 70},
};
const show_step wide_60fps[] = {
    {160, 50, tall, pv::wide, 0, 0, 0, 0, 80, 50, 12.0f, 150},
    {120, 40, tall, pv::wide, 0, 0, 10, 5, 60, 40, 14.5f, 20},
    {200, 60, tall, pv::wide, 20, 5, 0, 0, 80, 50, 14.85f, 70},
};
// Runs of near-identical frames 2 ms apart across the scene switches, the automatic view switching
// between all three views as the terminal changes size and cell shape.
const show_step automatic_switches[] = {
    {160, 50, tall, pv::wide, 0, 0, 0, 0, 80, 50, 12.95f, 25},
    {80, 24, tall, pv::blocks, 0, 0, 0, 1, 80, 48, 24.5f, 25},
    {80, 24, tall, pv::blocks, 0, 0, 0, 1, 80, 48, 35.0f, 25},
    {80, 50, square, pv::cells, 0, 0, 0, 0, 80, 50, 40.27f, 25},
    {160, 50, tall, pv::wide, 0, 0, 0, 0, 80, 50, 52.0f, 25},
};

struct show_case {
    const char* name;
    console_view chosen;
    colour_mode colours;
    frame_order order;
    const show_step* steps;
    int step_count;
    float spacing;  // seconds between consecutive frames
};

#define STEPS(list) list, static_cast<int>(sizeof list / sizeof list[0])
constexpr float at_60fps = 1.0f / 60.0f;
constexpr float two_ms = 0.002f;
constexpr colour_mode c16 = colour_mode::sixteen;
constexpr colour_mode c256 = colour_mode::palette256;
constexpr colour_mode c24 = colour_mode::truecolor;
const show_case show_cases[] = {
    {"cells, 16 colours", console_view::cells, c16, frame_order::shorter, STEPS(cells_sizes), 0},
    {"cells, 24-bit", console_view::cells, c24, frame_order::shorter, STEPS(cells_sizes), 0},
    {"blocks, 16 colours", console_view::blocks, c16, frame_order::shorter, STEPS(blocks_sizes), 0},
    {"blocks, 24-bit", console_view::blocks, c24, frame_order::shorter, STEPS(blocks_sizes), 0},
    {"wide, 16 colours", console_view::wide, c16, frame_order::shorter, STEPS(wide_sizes), 0},
    {"wide, 24-bit", console_view::wide, c24, frame_order::shorter, STEPS(wide_sizes), 0},
    {"cells, 256 colours", console_view::cells, c256, frame_order::shorter, STEPS(cells_sizes), 0},
    {"blocks, 256 colours", console_view::blocks, c256, frame_order::shorter, STEPS(blocks_sizes), 0},
    {"wide, 256 colours", console_view::wide, c256, frame_order::shorter, STEPS(wide_sizes), 0},
    {"auto, 16 colours", console_view::automatic, c16, frame_order::shorter, STEPS(automatic_sizes), 0},
    {"auto, 24-bit", console_view::automatic, c24, frame_order::shorter, STEPS(automatic_sizes), 0},
    {"cells at 60 fps, 16 colours", console_view::cells, c16, frame_order::shorter, STEPS(cells_60fps), at_60fps},
    {"cells at 60 fps, 24-bit", console_view::cells, c24, frame_order::shorter, STEPS(cells_60fps), at_60fps},
    {"blocks at 60 fps, 16 colours", console_view::blocks, c16, frame_order::shorter, STEPS(blocks_60fps), at_60fps},
    {"blocks at 60 fps, 24-bit", console_view::blocks, c24, frame_order::shorter, STEPS(blocks_60fps), at_60fps},
    {"wide at 60 fps, 16 colours", console_view::wide, c16, frame_order::shorter, STEPS(wide_60fps), at_60fps},
    {"wide at 60 fps, 24-bit", console_view::wide, c24, frame_order::shorter, STEPS(wide_60fps), at_60fps},
    {"switches, rows, 16 colours", console_view::automatic, c16, frame_order::rows, STEPS(automatic_switches), two_ms},
    {"switches, rows, 24-bit", console_view::automatic, c24, frame_order::rows, STEPS(automatic_switches), two_ms},
    {"switches, groups, 16 colours", console_view::automatic, c16, frame_order::groups, STEPS(automatic_switches), two_ms},
    {"switches, groups, 24-bit", console_view::automatic, c24, frame_order::groups, STEPS(automatic_switches), two_ms},
    {"switches, shorter, 16 colours", console_view::automatic, c16, frame_order::shorter, STEPS(automatic_switches), two_ms},
    {"switches, shorter, 24-bit", console_view::automatic, c24, frame_order::shorter, STEPS(automatic_switches), two_ms},
    {"switches, shorter, 256 colours", console_view::automatic, c256, frame_order::shorter, STEPS(automatic_switches), two_ms},
};
#undef STEPS

const float golden_show_times[] = {0.5f, 3.0f, 12.99f, 13.0f, 21.03f, 24.52f, 30.0f, 35.0f, 40.29f, 46.3f, 52.5f, 55.0f};

terminal_colour expected_look(int cell, colour_mode mode) {
    if (mode == colour_mode::sixteen) return classic_colour(cell_look_classic(char_plane[cell], attr_plane[cell]));
    if (mode == colour_mode::palette256) return palette_colour(cell_look_palette256(char_plane[cell], attr_plane[cell]));
    const rgb8 c = cell_look(char_plane[cell], attr_plane[cell]);
    return rgb_colour(c.red, c.green, c.blue);
}

// What terminal cell (column, row) must show for the planes: an upper half block in the looks of
// two picture cells, or a picture cell (twice side by side in the wide view), or a black space.
terminal_cell expected_cell(const show_step& s, colour_mode mode, int column, int row) {
    const terminal_cell black{' ', console_colour(0, mode), console_colour(0, mode)};
    const int per_row = s.view == picture_view::blocks ? 2 : 1;
    const int per_cell = s.view == picture_view::wide ? 2 : 1;
    if (column < s.left || row < s.top) return black;
    const int picture_column = s.first_column + (column - s.left) / per_cell;
    const int picture_row = s.first_row + (row - s.top) * per_row;
    if (picture_column >= s.first_column + s.shown_columns || picture_row >= s.first_row + s.shown_rows) return black;
    const int cell = picture_column + picture_row * 80;
    if (s.view == picture_view::blocks) {
        return {0x2580, expected_look(cell, mode), expected_look(cell + 80, mode)};
    }
    return {cp437_unicode[char_plane[cell]], console_colour(attr_plane[cell] & 15, mode),
            console_colour((attr_plane[cell] >> 4) & 15, mode)};
}

// "" when every cell of the emulated terminal shows what the step says.
std::string step_mismatch(const emulated_terminal& term, const show_step& s, colour_mode mode) {
    std::string report;
    int differ = 0;
    for (int row = 0; row < s.rows; ++row) {
        for (int column = 0; column < s.columns; ++column) {
            const terminal_cell want = expected_cell(s, mode, column, row);
            const VTermScreenCell c = term.cell(row, column);
            const std::uint32_t got = c.chars[0] == 0 ? 0x20 : c.chars[0];
            // Beyond the largest grid the terminal is erased, and only the background shows.
            const bool erased = column >= grid_max_columns || row >= grid_max_rows;
            // A block cell may be sent as any glyph that shows both halves' colours.
            const bool same = want.character == 0x2580 && !erased
                                  ? shows_halves(c, want)
                                  : got == want.character && c.width == 1 && shows_terminal_colour(c.bg, want.bg) &&
                                        (erased || shows_terminal_colour(c.fg, want.fg));
            if (!same && differ++ < 3) {
                report += "cell (" + std::to_string(column) + "," + std::to_string(row) + "): want U+" +
                          std::to_string(want.character) + " " + describe_colour(want.fg) + " on " +
                          describe_colour(want.bg) + ", got U+" + std::to_string(got) + " " + describe_colour(c.fg) +
                          " on " + describe_colour(c.bg) + "\n";
            }
        }
    }
    if (differ > 3) report += std::to_string(differ) + " cells differ\n";
    return report;
}

TEST(RealShow, EveryViewSizeColourModeAndStreamOrderDecodesToTheWrittenOutScreen) {
    // Each case runs the real show through the console's view builder and encoder into a real
    // terminal emulator that follows every resize. After every frame the whole terminal must show
    // the screen the table describes; the frame after each run repeats it and must send nothing; no
    // line may scroll away.
    build_colour_cube();
    static char bytes[frame_encoding_capacity];
    static terminal_screen shown;
    static terminal_grid grid;
    for (const show_case& c : show_cases) {
        emulated_terminal term(c.steps[0].rows, c.steps[0].columns);
        terminal_screen_forget(shown);
        for (int k = 0; k < c.step_count; ++k) {
            const show_step& s = c.steps[k];
            const std::string where = std::string(c.name) + ", " + std::to_string(s.columns) + "x" +
                                      std::to_string(s.rows) + (s.aspect == square ? " square" : "");
            vterm_set_size(term.vt, s.rows, s.columns);
            term.lines_scrolled = 0;  // a terminal that shrinks pushes lines off itself
            const picture_view view = pick_view(c.chosen, s.columns, s.rows, terminal_charset::utf8, s.aspect);
            ASSERT_EQ(view, s.view) << where;
            const int frames = s.start == golden ? 12 : s.frames;
            float t = 0.0f;
            for (int n = 0; n <= frames; ++n) {
                if (n < frames) t = s.start == golden ? golden_show_times[n] : s.start + c.spacing * static_cast<float>(n);
                draw_frame_at(t);
                build_view_grid(char_plane, attr_plane, view, c.colours, terminal_charset::utf8, s.columns, s.rows,
                                grid);
                const std::size_t count = encode_frame(grid, terminal_charset::utf8, shown, bytes, c.order);
                if (n == frames) {
                    EXPECT_EQ(count, 0u) << where << ": the same frame again sends nothing";
                    continue;
                }
                term.feed(bytes, count);
                ASSERT_EQ(step_mismatch(term, s, c.colours), "") << where << ", t=" << t;
            }
            EXPECT_EQ(term.lines_scrolled, 0) << where;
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
