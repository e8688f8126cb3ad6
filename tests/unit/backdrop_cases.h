// Shared cases of the backdrop depth rule for the full-screen backgrounds: cells at, behind and in
// front of the backdrop depth, and guard cells that must stay as they were.
#pragma once
#include <gtest/gtest.h>

#include "shading/render_buffers.h"

struct backdrop_case {
    int x, y;
    float depth;
    bool painted;  // a background paints cells at or behind the backdrop depth
};

constexpr colour backdrop_marker{0.125f, 0.25f, 0.375f};

constexpr backdrop_case backdrop_cases[] = {
    {0, 0, -900.0f, true},  {10, 20, -900.5f, true}, {79, 49, -900.0f, true},
    {5, 5, -899.5f, false}, {40, 25, 3.0f, false},
};

inline bool is_guard_cell(int x, int y) { return x >= screen_columns || y >= screen_rows; }

// Marks the case cells and every guard cell with backdrop_marker; guard cells get a depth that
// would pass the backdrop test.
inline void prepare_backdrop_cases() {
    for (int x = 0; x < buffer_columns; ++x) {
        for (int y = 0; y < buffer_rows; ++y) {
            if (!is_guard_cell(x, y)) continue;
            depth_buffer[buffer_index(x, y)] = reset_depth;
            colour_buffer[buffer_index(x, y)] = backdrop_marker;
        }
    }
    for (const backdrop_case& c : backdrop_cases) {
        depth_buffer[buffer_index(c.x, c.y)] = c.depth;
        colour_buffer[buffer_index(c.x, c.y)] = backdrop_marker;
    }
}

// Expects every guard cell to hold the depth and colour prepare_backdrop_cases left there.
inline void expect_guard_cells_untouched() {
    for (int x = 0; x < buffer_columns; ++x) {
        for (int y = 0; y < buffer_rows; ++y) {
            if (!is_guard_cell(x, y)) continue;
            const colour& c = colour_buffer[buffer_index(x, y)];
            EXPECT_EQ(depth_buffer[buffer_index(x, y)], reset_depth) << "guard " << x << "," << y;
            EXPECT_EQ(c.red, backdrop_marker.red) << "guard " << x << "," << y;
            EXPECT_EQ(c.green, backdrop_marker.green) << "guard " << x << "," << y;
            EXPECT_EQ(c.blue, backdrop_marker.blue) << "guard " << x << "," << y;
        }
    }
}
