// Bench layouts: the ways a frame reaches a terminal, as the benchmarks measure them.
#pragma once
#include "terminal/terminal_view.h"

// A view on a terminal just large enough for it, in a colour mode.
struct bench_layout {
    const char* name;  // for the tables, the JSON keys and the stream prints
    picture_view view;
    colour_mode colours;
    int columns, rows;
};

// Cells and blocks first (the terminal-output tables measure those six), then the wide view.
constexpr int bench_layout_count = 9;
constexpr int cells_and_blocks_count = 6;
constexpr bench_layout bench_layouts[bench_layout_count] = {
    {"cells_16", picture_view::cells, colour_mode::sixteen, 80, 50},
    {"cells_256", picture_view::cells, colour_mode::palette256, 80, 50},
    {"cells_24bit", picture_view::cells, colour_mode::truecolor, 80, 50},
    {"blocks_16", picture_view::blocks, colour_mode::sixteen, 80, 25},
    {"blocks_256", picture_view::blocks, colour_mode::palette256, 80, 25},
    {"blocks_24bit", picture_view::blocks, colour_mode::truecolor, 80, 25},
    {"wide_16", picture_view::wide, colour_mode::sixteen, 160, 50},
    {"wide_256", picture_view::wide, colour_mode::palette256, 160, 50},
    {"wide_24bit", picture_view::wide, colour_mode::truecolor, 160, 50},
};
