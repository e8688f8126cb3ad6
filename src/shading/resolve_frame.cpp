// Frame resolve: the render buffers shaded through the colour cube into the character planes.
#include "shading/resolve_frame.h"

#include "shading/colour_cube.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

// Cube index of every visible cell, column by column (index = column * screen_rows + row): the
// buffers are column-major and the planes row-major, so the work runs down the columns, where the
// cells lie side by side, and only the lookups cross over.
int cube_indices[plane_cells];

// Cube indices of one column's visible cells, and those cells reset to black at reset_depth. No
// branch per cell, so that the compiler runs several cells at a time. from_bits picks the integer form
// of the index, for instruction sets that shift each lane by its own count.
template <bool from_bits>
KAXO_KERNEL_BODY void index_column(int column) {
    colour* const colours = &colour_buffer[buffer_index(column, 0)];
    float* const depths = &depth_buffer[buffer_index(column, 0)];
    int* const indices = &cube_indices[column * screen_rows];
    for (int row = 0; row < screen_rows; ++row) {
        const colour c = colours[row];
        indices[row] = from_bits ? cube_index_from_bits(c.red, c.green, c.blue)
                                 : cube_index(c.red, c.green, c.blue);
        colours[row] = colour{0.0f, 0.0f, 0.0f};
        depths[row] = reset_depth;
    }
}

void index_columns_default() {
    for (int column = 0; column < screen_columns; ++column) index_column<false>(column);
}

#if KAXO_HAS_WIDE_KERNELS
KAXO_AVX2 void index_columns_avx2() {
    for (int column = 0; column < screen_columns; ++column) index_column<true>(column);
}

KAXO_AVX512 void index_columns_avx512() {
    for (int column = 0; column < screen_columns; ++column) index_column<true>(column);
}
#endif

}  // namespace

void resolve_frame() {
#if KAXO_HAS_WIDE_KERNELS
    switch (kernel_version_in_use()) {
        case kernel_version::avx512:
            index_columns_avx512();
            break;
        case kernel_version::avx2:
            index_columns_avx2();
            break;
        case kernel_version::plain:
            index_columns_default();
            break;
    }
#else
    index_columns_default();
#endif
    // What each cell shows, row by row as the planes lie: one lookup and one store a cell, then both
    // planes split from it a whole vector at a time.
    static std::uint16_t shaded[plane_cells];
    for (int row = 0; row < screen_rows; ++row) {
        for (int column = 0; column < screen_columns; ++column) {
            shaded[plane_index(column, row)] = shaded_point[cube_indices[column * screen_rows + row]];
        }
    }
    for (int cell = 0; cell < plane_cells; ++cell) {
        attr_plane[cell] = shaded[cell] >> 8;
        char_plane[cell] = static_cast<unsigned char>(shaded[cell] & 0xFF);
    }
}
