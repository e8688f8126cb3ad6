// Ball splatter: each ball is a disc of cells carrying the depth and the lit normal of the
// sphere's front surface; every cell goes through the shared depth-tested write.
#include "primitives/ball.h"

#include <cmath>

#include "primitives/light.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

float ball_table[ball_table_size][4];

void plot_depth(int column, int row, float depth, float red, float green, float blue) {
    const int cell = buffer_index(column, row);
    if (!(depth >= depth_buffer[cell])) return;
    depth_buffer[cell] = depth;
    colour_buffer[cell] = {red, green, blue};
}

namespace {

// What the cells of one ball's box share: the disc's centre, squared radius and front depth, the
// colour at full light and the box.
struct disc {
    float centre_column, centre_row, z;
    double r2;
    float red, green, blue;
    int first_column, last_column, first_row, last_row;
};

// A run of balls is drawn in two steps. Each ball's disc writes the depth of the cells that pass its
// depth test at once, as draw_ball would, and marks them as its own with the height of its front
// surface there; the light, the costly part (a square root and three divisions), and the colour are
// worked out afterwards, once for each marked cell, from the ball that marked it last, which is the
// ball whose colour a cell would end with if each ball were lit and written in turn.

// Which ball of the run last passed each cell's depth test (its place in the run, or no_owner) and
// the height of its front surface there; column-major, as the buffers.
constexpr int no_owner = -1;
int owner[buffer_cells];
float owner_dz[buffer_cells];

// The marked cells of a run side by side, so that their light is worked out in one loop: column and
// row packed as column * row_span + row, the ball and the height of the front surface.
constexpr int row_bits = 6;
constexpr int row_span = 1 << row_bits;  // a power of two above the last row, 50
struct shown_cells {
    int place[buffer_cells];
    int ball[buffer_cells];
    float dz[buffer_cells];
    float light[buffer_cells];
};
shown_cells shown;

KAXO_KERNEL_BODY int place_column(int place) { return place >> row_bits; }
KAXO_KERNEL_BODY int place_row(int place) { return place & (row_span - 1); }

// Offsets from a cell's column or row to the disc centre, in single precision.
KAXO_KERNEL_BODY float column_offset(const disc& d, int column) {
    return d.centre_column - static_cast<float>(column);
}
KAXO_KERNEL_BODY float row_offset(const disc& d, int row) { return d.centre_row - static_cast<float>(row); }

// First row of rows first..last whose q2 is not below zero, or last + 1. The rows on the disc form
// one run: dy falls as the row grows, so dy^2 <= h^2 holds on an interval, and q2 = h^2 - dy^2 has
// the sign of the exact difference.
KAXO_KERNEL_BODY int first_on_disc(const double* q2, int first, int last) {
    while (first <= last && q2[first] < 0.0) ++first;
    return first;
}

// Last row of rows first..last whose q2 is not below zero, or first - 1.
KAXO_KERNEL_BODY int last_on_disc(const double* q2, int first, int last) {
    while (last >= first && q2[last] < 0.0) --last;
    return last;
}

// Tests the disc's cells and marks those that pass as ball's. First what each column of the box
// shares: q = r^2 - dx^2 and the squared half-height h^2 of the disc there. Then for each column on
// the disc: q2 = h^2 - dy^2 of every row of the box, and for its rows the front surface's depth, the
// depth test and the writes, by selects in a loop without branches (the compiler runs several rows at
// a time; a cell that fails keeps its own bits). Each cell of the box is tested once per ball, so
// testing before writing gives what a test at each write would. search_rows first finds the rows on
// the disc and tests those alone, which pays where vectors are narrow; without it every row of the box
// is tested, and a row off the disc fails by itself: its q2 is below zero, so its square root and
// depth are NaN.
template <bool search_rows>
KAXO_KERNEL_BODY void mark_disc(const disc& disc_to_mark, int ball) {
    const disc d = disc_to_mark;  // a copy the writes cannot reach, so it stays in registers
    double q[buffer_columns], h2[buffer_columns];
    for (int i = d.first_column; i <= d.last_column; ++i) {
        const float dx = column_offset(d, i);
        q[i] = d.r2 - static_cast<double>(dx) * dx;
        const float h = static_cast<float>(std::sqrt(q[i]));  // NaN off the disc, never used
        h2[i] = static_cast<double>(h) * h;
    }
    double q2[buffer_rows];
    for (int i = d.first_column; i <= d.last_column; ++i) {
        if (q[i] < 0.0) continue;
        int top = d.first_row, bottom = d.last_row;
        if (search_rows) {
            for (int j = d.first_row; j <= d.last_row; ++j) {
                const float dy = row_offset(d, j);
                q2[j] = h2[i] - static_cast<double>(dy) * dy;
            }
            top = first_on_disc(q2, d.first_row, d.last_row);
            bottom = last_on_disc(q2, top, d.last_row);
        }
        float* const depths = &depth_buffer[buffer_index(i, 0)];
        int* const owners = &owner[buffer_index(i, 0)];
        float* const heights = &owner_dz[buffer_index(i, 0)];
        for (int j = top; j <= bottom; ++j) {
            const float dy = row_offset(d, j);
            const double q2j = search_rows ? q2[j] : h2[i] - static_cast<double>(dy) * dy;
            const float dz = static_cast<float>(std::sqrt(q2j));
            const float depth = d.z + dz;
            const bool passes = depth >= depths[j];
            depths[j] = passes ? depth : depths[j];
            owners[j] = passes ? ball : owners[j];
            heights[j] = passes ? dz : heights[j];
        }
    }
}

// The discs of a run of balls in order, and the box that holds them all.
struct disc_run {
    disc discs[ball_run_limit];
    int count;
    int first_column, last_column, first_row, last_row;
};

// Draws the run: the owners cleared over its box, each disc marked in turn, then the marked cells
// gathered, lit by their ball and written.
template <bool search_rows>
KAXO_KERNEL_BODY void fill_run(const disc_run& run) {
    for (int i = run.first_column; i <= run.last_column; ++i) {
        int* const owners = &owner[buffer_index(i, 0)];
        for (int j = run.first_row; j <= run.last_row; ++j) owners[j] = no_owner;
    }
    for (int n = 0; n < run.count; ++n) mark_disc<search_rows>(run.discs[n], n);
    int count = 0;
    for (int i = run.first_column; i <= run.last_column; ++i) {
        const int* const owners = &owner[buffer_index(i, 0)];
        const float* const heights = &owner_dz[buffer_index(i, 0)];
        for (int j = run.first_row; j <= run.last_row; ++j) {
            shown.place[count] = i * row_span + j;
            shown.ball[count] = owners[j];
            shown.dz[count] = heights[j];
            count += owners[j] != no_owner;
        }
    }
    const vec3 light_towards = light_dir;
    for (int n = 0; n < count; ++n) {
        const disc& d = run.discs[shown.ball[n]];
        const float dx = column_offset(d, place_column(shown.place[n]));
        const float dy = row_offset(d, place_row(shown.place[n]));
        shown.light[n] = square(vec_dot(vec_normalize({dx, dy, shown.dz[n]}), light_towards));
    }
    for (int n = 0; n < count; ++n) {
        const disc& d = run.discs[shown.ball[n]];
        const int cell = buffer_index(place_column(shown.place[n]), place_row(shown.place[n]));
        const float light = shown.light[n];
        colour_buffer[cell] = {d.red * light, d.green * light, d.blue * light};
    }
}

void fill_run_default(const disc_run& run) { fill_run<true>(run); }

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void fill_run_avx2(const disc_run& run) { fill_run<false>(run); }
KAXO_AVX512 void fill_run_avx512(const disc_run& run) { fill_run<false>(run); }
#endif

// The disc of ball_table[index] in screen space, in the given colour.
disc disc_of(int index, float red, float green, float blue) {
    const float* ball = ball_table[index];
    const float z = ball[2];
    const double s = projection_scale(z);
    const float x = static_cast<float>(s * ball[0]);
    const float y = static_cast<float>(s * ball[1]);
    const float r = static_cast<float>(s * ball[3]);

    // Disc centre and box in screen space (cells, rows downwards); a negative radius only
    // swaps the box's edges.
    const float left = static_cast<float>(40.0 + x - r);
    const float right = static_cast<float>(40.0 + x + r);
    const float top = static_cast<float>(25.0 + y - r);
    const float bottom = static_cast<float>(25.0 + y + r);
    const int first_column = box_edge(min_f(left, right), 80.0f);
    const int last_column = box_edge(max_f(left, right), 80.0f);
    const int first_row = box_edge(min_f(top, bottom), 50.0f);
    const int last_row = box_edge(max_f(top, bottom), 50.0f);
    return disc{40.0f + x, 25.0f + y, z, square(r), red, green, blue, first_column, last_column, first_row, last_row};
}

// Draws one run of at most ball_run_limit balls.
void draw_run(const ball_paint* balls, int count) {
    static disc_run run;
    run.count = count;
    run.first_column = run.first_row = buffer_columns;
    run.last_column = run.last_row = -1;
    for (int n = 0; n < count; ++n) {
        const disc d = disc_of(balls[n].index, balls[n].red, balls[n].green, balls[n].blue);
        run.discs[n] = d;
        run.first_column = d.first_column < run.first_column ? d.first_column : run.first_column;
        run.last_column = d.last_column > run.last_column ? d.last_column : run.last_column;
        run.first_row = d.first_row < run.first_row ? d.first_row : run.first_row;
        run.last_row = d.last_row > run.last_row ? d.last_row : run.last_row;
    }
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            return fill_run_avx512(run);
        case kernel_version::avx2:
            return fill_run_avx2(run);
        case kernel_version::plain:
            break;
    }
#endif
    fill_run_default(run);
}

}  // namespace

void draw_balls(const ball_paint* balls, int count) {
    for (int first = 0; first < count; first += ball_run_limit) {
        draw_run(balls + first, count - first < ball_run_limit ? count - first : ball_run_limit);
    }
}

void draw_ball(int index, float red, float green, float blue) {
    const ball_paint ball{index, red, green, blue};
    draw_balls(&ball, 1);
}
