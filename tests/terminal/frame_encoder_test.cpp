// Frame encoder: both streams and the choice between them, decoded by a real terminal emulator
// after every frame, show exactly that grid at any size and in both kinds of colour, with bytes
// priced as a terminal or as a recording pays them; cursor moves are the cheap ones under those
// prices; the grouped stream sends each colour pair once; a change of size redraws in full.
#include "terminal/frame_encoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "terminal/cursor_moves.h"
#include "terminal/terminal_view.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"
#include "vterm_screen.h"

namespace {

// Encoder state and output buffer, sized like the console's own.
struct encoder {
    std::unique_ptr<terminal_screen> screen = std::make_unique<terminal_screen>();
    std::vector<char> out = std::vector<char>(frame_encoding_capacity);
    encoder() { terminal_screen_forget(*screen); }
    frame_order order = frame_order::shorter;
    byte_costs costs = raw_byte_costs;
    std::string encode(const terminal_grid& grid, terminal_charset charset = terminal_charset::utf8) {
        return std::string(out.data(), encode_frame(grid, charset, *screen, out.data(), order, costs));
    }
};

// Prices as a recording pays them: ESC six, BS, CR, quote and backslash two.
constexpr byte_costs recording_costs{6, 2, 2};
const byte_costs both_costs[] = {raw_byte_costs, recording_costs};

int cost_of(const byte_costs& costs, const std::string& bytes) {
    return text_cost(costs, bytes.data(), bytes.data() + bytes.size());
}

std::unique_ptr<terminal_grid> make_grid(int columns, int rows, terminal_cell fill) {
    auto grid = std::make_unique<terminal_grid>();
    grid->columns = columns;
    grid->rows = rows;
    for (int i = 0; i < columns * rows; ++i) grid->cells[i] = fill;
    return grid;
}

// Characters of one, two and three UTF-8 bytes, as the views produce them.
const std::uint32_t characters[] = {0x20, '.', 0xE9, ':', '3', 'o', 0x2591, 0x2580, 0x2588, 'M'};

// Changes `fraction` of the cells at random; colours are classic or 24-bit as asked, and often
// copied from the left neighbour so that runs of equal colours occur as in the show. A quarter of
// the changed cells are plain (a space with fg any_colour), as the block view makes them.
void change_cells(terminal_grid& grid, double fraction, bool rgb, std::mt19937& random) {
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> character(0, sizeof characters / sizeof characters[0] - 1);
    std::uniform_int_distribution<int> any(0, 255);
    auto colour = [&]() {
        return rgb ? rgb_colour(any(random), any(random), any(random)) : classic_colour(any(random) & 15);
    };
    for (int i = 0; i < grid.columns * grid.rows; ++i) {
        if (chance(random) >= fraction) continue;
        terminal_cell& cell = grid.cells[i];
        cell.character = characters[character(random)];
        const bool copy = chance(random) < 0.5 && i > 0;
        cell.fg = copy ? grid.cells[i - 1].fg : colour();
        cell.bg = copy ? grid.cells[i - 1].bg : colour();
        if (cell.fg == any_colour || chance(random) < 0.25) cell = {' ', any_colour, cell.bg};
    }
}

struct stream_case {
    const char* name;
    int columns, rows;
    bool rgb;
};

void PrintTo(const stream_case& c, std::ostream* out) { *out << c.name; }

class DeltaStream : public ::testing::TestWithParam<stream_case> {};

const frame_order all_orders[] = {frame_order::rows, frame_order::groups, frame_order::shorter};
const char* const order_names[] = {"rows", "groups", "shorter"};

TEST_P(DeltaStream, EveryStreamShowsEveryFrameExactlyAtEveryDensityOfChange) {
    const stream_case& c = GetParam();
    for (int o = 0; o < 6; ++o) {
        std::mt19937 random(2026);
        auto grid = make_grid(c.columns, c.rows, {' ', classic_colour(7), classic_colour(0)});
        change_cells(*grid, 1.0, c.rgb, random);
        encoder enc;
        enc.order = all_orders[o % 3];
        enc.costs = both_costs[o / 3];
        const std::string name = std::string(order_names[o % 3]) + (o < 3 ? "" : ", recording costs");
        emulated_terminal term(c.rows, c.columns);
        const double densities[] = {1.0, 0.5, 0.02, 0.0, 0.3, 0.001, 0.9, 0.1, 0.0, 0.05};
        for (int n = 0; n < 30; ++n) {
            const double density = densities[n % 10];
            change_cells(*grid, density, c.rgb, random);
            const std::string bytes = enc.encode(*grid);
            if (density == 0.0) {
                EXPECT_EQ(bytes, "") << name << ": an unchanged frame sends nothing";
            }
            term.feed(bytes);
            ASSERT_EQ(grid_mismatch(term, *grid), "") << name << ", frame " << n << " density " << density;
        }
        EXPECT_EQ(term.lines_scrolled, 0) << name;
    }
}

TEST_P(DeltaStream, TheChosenStreamNeverCostsMoreThanEitherStream) {
    const stream_case& c = GetParam();
    for (const byte_costs& costs : both_costs) {
        std::mt19937 random(55);
        auto grid = make_grid(c.columns, c.rows, {' ', classic_colour(7), classic_colour(0)});
        encoder encoders[3];
        for (int o = 0; o < 3; ++o) {
            encoders[o].order = all_orders[o];
            encoders[o].costs = costs;
        }
        for (double density : {1.0, 0.3, 0.05, 0.6, 0.01}) {
            change_cells(*grid, density, c.rgb, random);
            std::string bytes[3];
            for (int o = 0; o < 3; ++o) bytes[o] = encoders[o].encode(*grid);
            for (encoder& e : encoders) *e.screen = *encoders[2].screen;  // the next frame from the same start
            const int cost[3] = {cost_of(costs, bytes[0]), cost_of(costs, bytes[1]), cost_of(costs, bytes[2])};
            EXPECT_LE(cost[2], std::min(cost[0], cost[1])) << density << " escape cost " << costs.escape;
            EXPECT_TRUE(bytes[2] == bytes[0] || bytes[2] == bytes[1]) << density << " escape cost " << costs.escape;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DeltaStream,
                         ::testing::Values(stream_case{"Classic80x50", 80, 50, false},
                                           stream_case{"Rgb80x50", 80, 50, true},
                                           stream_case{"Classic250x80", 250, 80, false},
                                           stream_case{"Rgb250x80", 250, 80, true},
                                           stream_case{"Rgb1x1", 1, 1, true}),
                         [](const ::testing::TestParamInfo<stream_case>& info) { return std::string(info.param.name); });

// The most the encoder can write: a full redraw of the largest grid where every cell has a colour
// pair of its own in 24-bit colour and a three-byte character, so that every cell takes a move, a
// two-colour SGR and its character. Runs under the sanitizers, which see any write past the buffer.
TEST(DeltaStreamLimits, TheLargestGridOfDistinctColourPairsFitsTheBufferInEveryOrderAndPricing) {
    auto grid = make_grid(grid_max_columns, grid_max_rows, {0x2591, 0, 0});
    for (int i = 0; i < grid_max_cells; ++i) {
        const int r = 100 + i % 150, g = 100 + i / 150 % 150, b = 100 + i / 22500;
        grid->cells[i].fg = rgb_colour(r, g, b);
        grid->cells[i].bg = rgb_colour(255 - r, 255 - g, 255 - b);
    }
    for (const byte_costs& costs : both_costs) {
        for (frame_order order : all_orders) {
            encoder enc;
            enc.order = order;
            enc.costs = costs;
            const std::size_t length =
                encode_frame(*grid, terminal_charset::utf8, *enc.screen, enc.out.data(), order, costs);
            EXPECT_GT(length, static_cast<std::size_t>(grid_max_cells) * 3);
            EXPECT_LE(length, frame_encoding_capacity);
        }
    }
}

TEST(DeltaStreamResize, EachNewSizeIsDrawnInFullWithoutWrapOrScroll) {
    std::mt19937 random(437);
    encoder enc;
    emulated_terminal term(80, 250);
    const struct {
        int columns, rows;
    } sizes[] = {{250, 80}, {60, 30}, {60, 30}, {120, 40}, {80, 24}, {250, 80}};
    for (const auto& size : sizes) {
        auto grid = make_grid(size.columns, size.rows, {' ', classic_colour(0), classic_colour(0)});
        change_cells(*grid, 1.0, true, random);
        vterm_set_size(term.vt, size.rows, size.columns);
        term.feed(enc.encode(*grid));
        ASSERT_EQ(grid_mismatch(term, *grid), "") << size.columns << " x " << size.rows;
    }
}

TEST(DeltaStreamResize, CellsBeyondTheLargestGridTakeTheTopLeftBackground) {
    // A terminal wider and taller than the encoder draws: erased in the grid's surround colour.
    auto grid = make_grid(grid_max_columns, grid_max_rows, {' ', classic_colour(0), rgb_colour(0, 0, 0)});
    emulated_terminal term(grid_max_rows + 4, grid_max_columns + 8);
    encoder enc;
    term.feed(enc.encode(*grid));
    ASSERT_EQ(grid_mismatch(term, *grid), "");
    for (const auto& at : {VTermPos{grid_max_rows + 3, 0}, VTermPos{0, grid_max_columns + 7}}) {
        const VTermScreenCell c = term.cell(at.row, at.col);
        EXPECT_TRUE(shows_terminal_colour(c.bg, rgb_colour(0, 0, 0))) << at.row << "," << at.col;
    }
}

TEST(DeltaStream, PicksTheCheapestWayToTheNextChangedCell) {
    // Every frame starts from a full redraw of grey dots on black, which leaves the cursor after the
    // last cell; the changed cells are x's in the console colour given.
    const terminal_cell dot{'.', classic_colour(7), classic_colour(0)};
    struct change {
        int column, row, colour;
    };
    const struct {
        const char* name;
        frame_order order;
        std::vector<change> cells;
        const char* body;  // between the synchronized-update brackets
        byte_costs costs = raw_byte_costs;
    } cases[] = {
        {"one cell: full position", frame_order::rows, {{40, 10, 7}}, "\x1b[11;41Hx"},
        {"first column: row alone", frame_order::rows, {{0, 10, 7}}, "\x1b[11Hx"},
        {"one unchanged cell between: sent again", frame_order::rows, {{3, 2, 7}, {5, 2, 7}}, "\x1b[3;4Hx.x"},
        {"twenty between: forward", frame_order::rows, {{3, 2, 7}, {24, 2, 7}}, "\x1b[3;4Hx\x1b[20Cx"},
        {"start of the next row: next line", frame_order::rows, {{79, 2, 7}, {0, 3, 7}}, "\x1b[3;80Hx\033Ex"},
        {"next row, second column", frame_order::rows, {{79, 12, 7}, {1, 13, 7}}, "\x1b[13;80Hx\033E\x1b[Cx"},
        {"the cell below: index and backspace", frame_order::rows, {{5, 2, 7}, {5, 3, 7}}, "\x1b[3;6Hx\033D\bx"},
        {"two rows down, column 5: full position", frame_order::rows, {{79, 2, 7}, {5, 4, 7}},
         "\x1b[3;80Hx\x1b[5;6Hx"},
        {"far down: full position", frame_order::rows, {{1, 0, 7}, {30, 40, 7}}, "\x1b[1;2Hx\x1b[41;31Hx"},
        {"grouped: a later group's cell in between takes a space, then its own colour", frame_order::groups,
         {{2, 1, 4}, {3, 1, 1}, {4, 1, 4}}, "\x1b[31m\x1b[2;3Hx x\x1b[34m\b\bx"},
        {"grouped: down two rows, then up one by reverse index", frame_order::groups,
         {{5, 2, 4}, {6, 3, 1}, {5, 4, 4}}, "\x1b[31m\x1b[3;6Hx\x1b[2B\bx\x1b[34m\033Mx"},
        {"grouped: the pen's own colours first, then back to the first column by carriage return",
         frame_order::groups, {{0, 6, 4}, {40, 6, 7}}, "\x1b[7;41Hx\x1b[31m\rx"},
        // Where ESC costs six, plain cells and backspaces win over escapes more often.
        {"recording: six unchanged between sent again", frame_order::rows, {{3, 2, 7}, {10, 2, 7}},
         "\x1b[3;4Hx......x", recording_costs},
        {"recording: next row, five on: full position", frame_order::rows, {{20, 7, 7}, {25, 8, 7}},
         "\x1b[8;21Hx\x1b[9;26Hx", recording_costs},
        {"recording, grouped: six cells of a later group in between take spaces", frame_order::groups,
         {{2, 1, 4}, {3, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 1}, {7, 1, 1}, {8, 1, 1}, {9, 1, 4}},
         "\x1b[31m\x1b[2;3Hx      x\x1b[34m\x1b[7Dxxxxxx", recording_costs},
    };
    for (const auto& c : cases) {
        auto base = make_grid(80, 50, dot);
        encoder enc;
        enc.order = c.order;
        enc.costs = c.costs;
        const std::string first = enc.encode(*base);
        auto next = make_grid(80, 50, dot);
        for (const change& cell : c.cells) {
            next->cells[cell.column + cell.row * 80] = {'x', classic_colour(cell.colour), classic_colour(0)};
        }
        const std::string bytes = enc.encode(*next);
        EXPECT_EQ(bytes, std::string("\x1b[?2026h") + c.body + "\x1b[?2026l") << c.name;
        emulated_terminal term(50, 80);
        term.feed(first);
        term.feed(bytes);
        EXPECT_EQ(grid_mismatch(term, *next), "") << c.name;
    }
}

TEST(CursorMoves, EachPathIsTheShortestAndLandsOnItsCellInATerminal) {
    // Column 80 is the pending-wrap place after the last column of an 80-column row.
    const struct {
        const char* name;
        cursor_place from, to;
        const char* bytes;
        byte_costs costs = raw_byte_costs;
    } cases[] = {
        {"unknown cursor: full position", {-1, -1}, {4, 9}, "\x1b[5;10H"},
        {"two back: backspaces", {7, 20}, {7, 18}, "\b\b"},
        {"six back", {7, 20}, {7, 14}, "\x1b[6D"},
        {"three up", {10, 5}, {7, 5}, "\x1b[3A"},
        {"one up, first column: reverse index and carriage return", {10, 5}, {9, 0}, "\033M\r"},
        {"far up to the top row: row alone", {40, 5}, {0, 5}, "\x1b[d"},
        {"from pending wrap on the row: column alone", {12, 80}, {12, 30}, "\x1b[31G"},
        {"from pending wrap one row down: index, then column alone", {12, 80}, {13, 78}, "\033D\x1b[79G"},
        {"one row down, five on: index and forward", {7, 20}, {8, 25}, "\033D\x1b[5C"},
        {"the same where ESC costs six: full position", {7, 20}, {8, 25}, "\x1b[9;26H", recording_costs},
        {"four back where BS costs two: backspaces", {7, 20}, {7, 16}, "\b\b\b\b", recording_costs},
        {"five back where BS costs two", {7, 20}, {7, 15}, "\x1b[5D", recording_costs},
    };
    for (const auto& c : cases) {
        const cursor_path path = cheapest_path(c.from, c.to, 80, c.costs, nullptr);
        char bytes[32];
        const std::string moves(bytes, put_path(bytes, path, c.from, c.to));
        EXPECT_EQ(moves, c.bytes) << c.name;
        EXPECT_EQ(path.cost, cost_of(c.costs, moves)) << c.name;
        emulated_terminal term(50, 80);
        if (c.from.row >= 0) {
            const bool pending = c.from.column == 80;
            term.feed("\x1b[" + std::to_string(c.from.row + 1) + ";" +
                      std::to_string(pending ? 80 : c.from.column + 1) + "H" + (pending ? "x" : ""));
        }
        term.feed(moves);
        EXPECT_EQ(term.cursor().row, c.to.row) << c.name;
        EXPECT_EQ(term.cursor().col, c.to.column) << c.name;
    }
}

TEST(DeltaStream, ColourChangesNameOnlyTheColourThatChanged) {
    auto base = make_grid(80, 50, {'.', classic_colour(4), classic_colour(1)});  // red on blue
    encoder enc;
    enc.order = frame_order::rows;
    enc.encode(*base);
    auto next = make_grid(80, 50, {'.', classic_colour(4), classic_colour(1)});
    next->cells[100].fg = classic_colour(12);                    // foreground alone: bright red
    next->cells[101] = {'.', classic_colour(12), classic_colour(2)};  // then background alone: green
    next->cells[102] = {'.', classic_colour(1), classic_colour(4)};   // then both
    next->cells[103] = {'.', rgb_colour(1, 2, 3), classic_colour(4)};  // a 24-bit foreground
    EXPECT_EQ(enc.encode(*next),
              "\x1b[?2026h\x1b[2;21H\x1b[91m.\x1b[42m.\x1b[34;41m.\x1b[38;2;1;2;3m.\x1b[?2026l");
}

// Block cells that share colours in either role: each half block may go either way up and each
// plain cell in either colour of the pen, and the terminal must still show both halves of every
// cell in their colours.
TEST(BlockCells, FewColoursInEitherRoleShowExactlyInEveryOrderAndPricing) {
    const terminal_colour colours[] = {rgb_colour(200, 10, 10), rgb_colour(10, 200, 10), rgb_colour(10, 10, 200),
                                       classic_colour(14)};
    bool turned = false;
    for (int o = 0; o < 6; ++o) {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> pick(0, 3);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        auto grid = make_grid(80, 25, {' ', any_colour, colours[0]});
        encoder enc;
        enc.order = all_orders[o % 3];
        enc.costs = both_costs[o / 3];
        emulated_terminal term(25, 80);
        for (int n = 0; n < 12; ++n) {
            const double density = n == 0 ? 1.0 : (n % 3 == 0 ? 0.6 : 0.08);
            for (int i = 0; i < 80 * 25; ++i) {
                if (chance(random) >= density) continue;
                const terminal_colour upper = colours[pick(random)], lower = colours[pick(random)];
                grid->cells[i] = upper == lower ? terminal_cell{' ', any_colour, lower}
                                                : terminal_cell{upper_half_block, upper, lower};
            }
            const std::string bytes = enc.encode(*grid);
            turned = turned || bytes.find("\xE2\x96\x84") != std::string::npos;
            term.feed(bytes);
            ASSERT_EQ(grid_mismatch(term, *grid), "") << order_names[o % 3] << " pricing " << o / 3 << ", frame " << n;
        }
    }
    EXPECT_TRUE(turned) << "some half block is sent as a lower half block";
}

// Which form a block cell takes from a pen of colours A over B: the one that keeps most of the pen.
TEST(BlockCells, EachCellTakesTheFormThatKeepsThePen) {
    const terminal_colour a = rgb_colour(1, 1, 1), b = rgb_colour(2, 2, 2), c = rgb_colour(3, 3, 3);
    struct pen_case {
        const char* name;
        terminal_cell cell;
        std::string sent;  // from the pen a over b, after the move to the cell
    };
    const pen_case cases[] = {
        {"half block as the pen", {upper_half_block, a, b}, "\xE2\x96\x80"},
        {"half block the other way up", {upper_half_block, b, a}, "\xE2\x96\x84"},
        {"keeps the foreground", {upper_half_block, a, c}, "\x1b[48;2;3;3;3m\xE2\x96\x80"},
        {"turned to keep the background", {upper_half_block, b, c}, "\x1b[38;2;3;3;3m\xE2\x96\x84"},
        {"turned to keep the foreground", {upper_half_block, c, a}, "\x1b[48;2;3;3;3m\xE2\x96\x84"},
        {"no colour shared", {upper_half_block, c, rgb_colour(4, 4, 4)}, "\x1b[38;2;3;3;3;48;2;4;4;4m\xE2\x96\x80"},
        {"plain in the background", {' ', any_colour, b}, " "},
        {"plain in the foreground", {' ', any_colour, a}, "\xE2\x96\x88"},
        {"plain in a new colour changes the background alone", {' ', any_colour, c}, "\x1b[48;2;3;3;3m "},
    };
    for (const pen_case& k : cases) {
        auto grid = make_grid(3, 1, {upper_half_block, a, b});
        grid->cells[2] = {'x', a, b};  // so that every case changes the cell
        encoder enc;
        enc.order = frame_order::rows;
        enc.encode(*grid);
        grid->cells[2] = k.cell;
        // The cursor stands past the last column, so the cell is reached by its column.
        EXPECT_EQ(enc.encode(*grid), "\x1b[?2026h\x1b[3G" + k.sent + "\x1b[?2026l") << k.name;
    }
}

// SGR sequences in an encoded frame.
int sgr_count(const std::string& bytes) {
    int count = 0;
    for (std::size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 2)) {
        const std::size_t end = bytes.find_first_of("@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", at + 2);
        count += end != std::string::npos && bytes[end] == 'm' ? 1 : 0;
    }
    return count;
}

// Plain cells of a colour that no neighbour shows: they go with a group that has their colour in
// either role, or with the group just above or below them, without a colour change of their own.
TEST(BlockCells, PlainCellsJoinAGroupOfTheirColourInEitherRole) {
    const terminal_colour a = rgb_colour(200, 0, 0), b = rgb_colour(0, 200, 0), c = rgb_colour(0, 0, 200),
                          d = rgb_colour(90, 90, 90), black = rgb_colour(0, 0, 0);
    struct join_case {
        const char* name;
        std::vector<std::pair<int, terminal_cell>> cells;  // index in a 10 x 4 grid, new cell
        int sgrs;                                          // colour changes the grouped stream needs
        std::string reaches_plain;                         // how the cursor comes to the plain cell, or ""
    };
    const join_case cases[] = {
        {"far away, in the foreground's colour",
         {{0, {upper_half_block, a, b}}, {27, {' ', any_colour, a}}}, 1, ""},
        {"far away, in the background's colour",
         {{0, {upper_half_block, a, b}}, {27, {' ', any_colour, b}}}, 1, ""},
        {"just below a later group of its colour",
         {{0, {upper_half_block, c, d}}, {15, {upper_half_block, c, a}}, {25, {' ', any_colour, c}}}, 2,
         "\x1b" "D\b\xE2\x96\x88"},
    };
    for (const byte_costs& costs : both_costs) {
        for (const join_case& k : cases) {
            auto grid = make_grid(10, 4, {' ', any_colour, black});
            encoder enc;
            enc.order = frame_order::groups;
            enc.costs = costs;
            emulated_terminal term(4, 10);
            term.feed(enc.encode(*grid));
            for (const auto& cell : k.cells) grid->cells[cell.first] = cell.second;
            const std::string bytes = enc.encode(*grid);
            term.feed(bytes);
            EXPECT_EQ(grid_mismatch(term, *grid), "") << k.name;
            EXPECT_EQ(sgr_count(bytes), k.sgrs) << k.name << ", escape cost " << costs.escape << testing::PrintToString(bytes);
            if (!k.reaches_plain.empty()) {
                EXPECT_NE(bytes.find(k.reaches_plain), std::string::npos) << k.name << ", escape cost " << costs.escape << testing::PrintToString(bytes);
            }
        }
    }
}

TEST(DeltaStream, FullRedrawErasesInTheTopLeftBackgroundFirst) {
    auto grid = make_grid(3, 1, {' ', classic_colour(0), classic_colour(0)});
    encoder enc;
    EXPECT_EQ(enc.encode(*grid), "\x1b[?2026h\x1b[0m\x1b[40m\x1b[2J\x1b[H\x1b[30m   \x1b[?2026l");
}

TEST(DeltaStream, SingleByteCharsetsSendOneBytePerCharacter) {
    auto grid = make_grid(3, 1, {0xE9, classic_colour(7), classic_colour(0)});
    grid->cells[2].character = 0x2580;  // none in a single-byte set
    for (terminal_charset charset : {terminal_charset::latin1, terminal_charset::latin9, terminal_charset::ascii}) {
        encoder enc;
        const std::string bytes = enc.encode(*grid, charset);
        EXPECT_NE(bytes.find("\xE9\xE9?"), std::string::npos);
    }
}

}  // namespace
