// Cube lattice: a tumbling 4 x 4 grid of flat-shaded cubes that bob across the grid's plane.
#include "primitives/lib_trig.h"
#include "primitives/triangle.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"

namespace {

constexpr int lattice_bound = 4;        // I and J run 1..4: 16 cubes
constexpr int model_triangles = 12;     // slots 1..12 hold the model; slot 0 is the one drawn
constexpr int draw_slot = 0;
constexpr float model_scale = 0.4f;     // model corners +-1 become +-0.4 before the offsets
constexpr float lattice_offset = 2.0f;  // x offset 2 - I, y offset 2 - J, model units
constexpr float bob_amplitude = 2.0f;   // z offset 2 cos(I J t), model units
constexpr float world_scale = 3.0f;     // applied to all three coordinates after the offsets
constexpr float cube_green = 1.0f;

// The cube with corners at +-1, two triangles per face; each row is x0, y0, z0, x1, y1, z1, x2, y2, z2
// of slots 1 to 12 in order (faces z = +1, z = -1, x = +1, x = -1, y = +1, y = -1).
constexpr float cube_model[model_triangles][9] = {
    {1, 1, 1, 1, -1, 1, -1, 1, 1},
    {-1, -1, 1, 1, -1, 1, -1, 1, 1},
    {1, 1, -1, 1, -1, -1, -1, 1, -1},
    {-1, -1, -1, 1, -1, -1, -1, 1, -1},
    {1, 1, 1, 1, -1, -1, 1, 1, -1},
    {1, 1, 1, 1, -1, -1, 1, -1, 1},
    {-1, 1, 1, -1, -1, -1, -1, 1, -1},
    {-1, 1, 1, -1, -1, -1, -1, -1, 1},
    {1, 1, 1, -1, 1, -1, 1, 1, -1},
    {1, 1, 1, -1, 1, -1, -1, 1, 1},
    {1, -1, 1, -1, -1, -1, 1, -1, -1},
    {1, -1, 1, -1, -1, -1, -1, -1, 1},
};

// Index 0..7 of a model corner: bit 2 for x = +1, bit 1 for y = +1, bit 0 for z = +1.
constexpr int corner_index(float x, float y, float z) { return (x > 0 ? 4 : 0) + (y > 0 ? 2 : 0) + (z > 0 ? 1 : 0); }
constexpr int corner_count = 8;

}  // namespace

// Model space (corners +-1) is scaled, offset to cube (I, J) and bobbed, scaled to world space
// (y up), then turned by (t, t, t). Single precision throughout.
void scene_cube_lattice(float t) {
    set_rotation(t, t, t);
    for (int k = 0; k < model_triangles; ++k) {
        for (int v = 0; v < 9; ++v) triangle_slots[k + 1][v] = cube_model[k][v];
    }
    for (int I = 1; I <= lattice_bound; ++I) {
        // A cube's bob and colour are the same for all its triangles, so they are worked out once.
        const float q = lib_cos(t * static_cast<float>(I));
        const float yellow = q * q;
        for (int J = 1; J <= lattice_bound; ++J) {
            const float bob = lib_cos(static_cast<float>(I * J) * t);
            const float x_offset = lattice_offset - static_cast<float>(I);
            const float y_offset = lattice_offset - static_cast<float>(J);
            // The cube's triangles share its eight corners, each turned once.
            vec3 turned[corner_count];
            for (int c = 0; c < corner_count; ++c) {
                const float mx = (c & 4) ? 1.0f : -1.0f;
                const float my = (c & 2) ? 1.0f : -1.0f;
                const float mz = (c & 1) ? 1.0f : -1.0f;
                const float x = world_scale * (model_scale * mx + x_offset);
                const float y = world_scale * (model_scale * my + y_offset);
                const float z = world_scale * (model_scale * mz + bob_amplitude * bob);
                turned[c] = rotate_point(x, y, z);
            }
            for (int k = 1; k <= model_triangles; ++k) {
                for (int v = 0; v < 9; v += 3) {
                    const float* corner = &triangle_slots[k][v];
                    const vec3 p = turned[corner_index(corner[0], corner[1], corner[2])];
                    triangle_slots[draw_slot][v] = p.x;
                    triangle_slots[draw_slot][v + 1] = p.y;
                    triangle_slots[draw_slot][v + 2] = p.z;
                }
                draw_triangle(draw_slot, yellow, cube_green, 1.0f - yellow);
            }
        }
    }
}
