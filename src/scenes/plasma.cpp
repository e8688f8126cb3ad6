// Plasma: two swinging systems of concentric rings whose interference fills the backdrop.
#include <cmath>

#include "primitives/fast_cos.h"
#include "primitives/lib_trig.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

constexpr float wave_time_divisor = 10.0f;  // ring wave number k = cos(t / 10), radians per cell
constexpr float pulse_rate = 6.0f;          // orbit radius swings with cos(6t)
constexpr float orbit_amplitude = 10.0f;    // orbit radius 10 cos(6t) + 15: 5..25 cells
constexpr float orbit_offset = 15.0f;
constexpr float angle_factor = 3.0f;        // orbit angle 3k radians
constexpr float centre_column = 40.0f;      // the point both ring centres swing about
constexpr float centre_row = 25.0f;
constexpr float plasma_red = 0.5f;
constexpr float blue_time_divisor = 3.0f;   // blue 0.5 cos^2(t / 3)
constexpr float blue_amplitude = 0.5f;

// Ring term of one centre from the cosine of its ring argument k d (k the wave number, d the
// distance): (1 + cos(k d)) / 2, within 0..1.
KAXO_KERNEL_BODY float ring(float cosine) { return (1.0f + cosine) / 2.0f; }

// Squared offsets, in double, of every column and every row of the buffer (guard cells too) from one
// centre: the single-precision difference widened and squared, as vec_distance forms them. The offset
// in z is 0 and adds nothing.
struct squared_offsets {
    double column[buffer_columns];
    double row[buffer_rows];
};

void measure_offsets(vec3 centre, squared_offsets& out) {
    for (int x = 0; x < buffer_columns; ++x) {
        const double dx = static_cast<float>(x) - centre.x;
        out.column[x] = dx * dx;
    }
    for (int y = 0; y < buffer_rows; ++y) {
        const double dy = static_cast<float>(y) - centre.y;
        out.row[y] = dy * dy;
    }
}

// Which columns take their second ring terms from the first centre's: the centres are the point
// (40, 25) plus and minus one offset, each rounded to float, so the squared offsets of column x and row
// y from centre2 often equal those of column 80 - x and row 50 - y from centre1 (in most frames all of
// them). Where a column's and every row's agree, each cell of the column has the same distance from
// centre2 as its mirror cell (80 - x, 50 - y) from centre1, so the same ring term.
struct mirror_columns {
    bool column[screen_columns];
};

void find_mirrors(const squared_offsets& offsets1, const squared_offsets& offsets2, mirror_columns& out) {
    bool rows_agree = true;
    for (int y = 0; y < screen_rows; ++y) rows_agree &= offsets2.row[y] == offsets1.row[screen_rows - y];
    for (int x = 0; x < screen_columns; ++x) {
        out.column[x] = rows_agree && offsets2.column[x] == offsets1.column[screen_columns - x];
    }
}

// vec_distance from cell (x, y, 0) to the centre the offsets were measured from.
KAXO_KERNEL_BODY float distance(const squared_offsets& o, int x, int y) {
    return static_cast<float>(std::sqrt(o.column[x] + o.row[y]));
}

// A column's rows padded to a whole number of the widest vectors (eight floats), so that the cosines'
// passes need no leftover loop; the padding rows take argument 0 and are not used.
constexpr int padded_rows = (buffer_rows + 7) / 8 * 8;

// Ring arguments k d of every row of a column, for wave number k.
KAXO_KERNEL_BODY void column_arguments(float k, const squared_offsets& o, int x, float* out) {
    for (int y = 0; y < buffer_rows; ++y) out[y] = k * distance(o, x, y);
}

// Ring term of one centre at every cell of a column, for wave number k: the ring arguments of the
// whole column (a loop of independent square roots and products), then their cosines a block at a
// time.
KAXO_KERNEL_BODY void column_rings(float k, const squared_offsets& o, int x, float* out) {
    float argument[padded_rows] = {}, cosine[padded_rows];
    column_arguments(k, o, x, argument);
    fast_cos_block<padded_rows>(argument, cosine);
    for (int y = 0; y < buffer_rows; ++y) out[y] = ring(cosine[y]);
}

// Columns whose ring terms are worked out in one block: eight columns of 51 rows are 408 cells, a whole
// number of vectors, so a block needs no padding; the last block takes the nine columns left over.
constexpr int block_columns = 8;
constexpr int last_block_columns = buffer_columns - (buffer_columns / block_columns - 1) * block_columns;
static_assert(last_block_columns == 9, "nine blocks of eight columns and one of nine");

// Ring term of one centre at every cell of columns x..x+columns-1, which lie side by side in the buffer:
// their arguments, then the cosines of the whole block, then the terms.
template <int columns>
KAXO_KERNEL_BODY void block_rings(float k, const squared_offsets& o, int x, float* out) {
    constexpr int cells = columns * buffer_rows;
    constexpr int padded = (cells + 7) / 8 * 8;
    float argument[padded] = {}, cosine[padded];
    for (int c = 0; c < columns; ++c) column_arguments(k, o, x + c, &argument[c * buffer_rows]);
    fast_cos_block<padded>(argument, cosine);
    for (int n = 0; n < cells; ++n) out[n] = ring(cosine[n]);
}

// Paints one column's visible cells that lie at or behind the backdrop with red, the given greens and
// blue, at the backdrop depth; nearer cells keep what they hold. With selects every cell is rewritten,
// the nearer ones with their own bits, so that the compiler runs several rows at a time; that pays
// with AVX2's blends, and the default version skips the nearer cells instead.
template <bool selects>
KAXO_KERNEL_BODY void paint_column(int x, const float* green, float blue) {
    colour* const colours = &colour_buffer[buffer_index(x, 0)];
    float* const depths = &depth_buffer[buffer_index(x, 0)];
    for (int y = 0; y < screen_rows; ++y) {
        const bool paint = std::islessequal(depths[y], backdrop_depth);
        if (!selects && !paint) continue;
        const colour held = colours[y];
        depths[y] = paint ? backdrop_depth : depths[y];
        colours[y] = colour{paint ? plasma_red : held.red, paint ? green[y] : held.green, paint ? blue : held.blue};
    }
}

// The backdrop of every visible cell, column by column as the buffers lie (index column * buffer_rows +
// row): the first centre's ring terms over the whole buffer, then each column's greens, the product of
// both centres' terms, the second centre's taken from the first's in mirrored columns and worked out
// in the others, painted where the depth allows.
template <bool selects>
KAXO_KERNEL_BODY void paint_rings(float k, float blue, const mirror_columns& mirrors, const squared_offsets& offsets1,
                                  const squared_offsets& offsets2) {
    static float rings1[buffer_cells];
    int x = 0;
    for (; x + last_block_columns < buffer_columns; x += block_columns) {
        block_rings<block_columns>(k, offsets1, x, &rings1[buffer_index(x, 0)]);
    }
    block_rings<last_block_columns>(k, offsets1, x, &rings1[buffer_index(x, 0)]);
    float rings2[buffer_rows], green[screen_rows];
    for (x = 0; x < screen_columns; ++x) {
        const float* const near = &rings1[buffer_index(x, 0)];
        if (mirrors.column[x]) {
            const float* const far = &rings1[buffer_index(screen_columns - x, 0)];
            for (int y = 0; y < screen_rows; ++y) green[y] = near[y] * far[screen_rows - y];
        } else {
            column_rings(k, offsets2, x, rings2);
            for (int y = 0; y < screen_rows; ++y) green[y] = near[y] * rings2[y];
        }
        paint_column<selects>(x, green, blue);
    }
}

void paint_rings_default(float k, float blue, const mirror_columns& mirrors, const squared_offsets& offsets1,
                         const squared_offsets& offsets2) {
    paint_rings<false>(k, blue, mirrors, offsets1, offsets2);
}

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void paint_rings_avx2(float k, float blue, const mirror_columns& mirrors, const squared_offsets& offsets1,
                                const squared_offsets& offsets2) {
    paint_rings<true>(k, blue, mirrors, offsets1, offsets2);
}

KAXO_AVX512 void paint_rings_avx512(float k, float blue, const mirror_columns& mirrors,
                                    const squared_offsets& offsets1, const squared_offsets& offsets2) {
    paint_rings<true>(k, blue, mirrors, offsets1, offsets2);
}
#endif

}  // namespace

// Arithmetic is single precision throughout; cells are addressed by their integer column and row.
void scene_plasma(float t) {
    const float k = lib_cos(t / wave_time_divisor);
    const float orbit = orbit_amplitude * lib_cos(pulse_rate * t) + orbit_offset;
    const float angle = angle_factor * k;
    const float cx = orbit * lib_cos(angle);
    const float cy = orbit * lib_sin(angle);
    const vec3 centre1{centre_column + cx, centre_row + cy, 0.0f};
    const vec3 centre2{centre_column - cx, centre_row - cy, 0.0f};
    const float b = lib_cos(t / blue_time_divisor);
    const float blue = blue_amplitude * b * b;
    static squared_offsets offsets1, offsets2;
    measure_offsets(centre1, offsets1);
    measure_offsets(centre2, offsets2);

    static mirror_columns mirrors;
    find_mirrors(offsets1, offsets2, mirrors);
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            return paint_rings_avx512(k, blue, mirrors, offsets1, offsets2);
        case kernel_version::avx2:
            return paint_rings_avx2(k, blue, mirrors, offsets1, offsets2);
        case kernel_version::plain:
            break;
    }
#endif
    paint_rings_default(k, blue, mirrors, offsets1, offsets2);
}
