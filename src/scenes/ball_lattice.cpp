// Ball lattice: a tumbling 3 x 3 x 3 cube of lit balls whose spacing and size breathe.
#include "primitives/ball.h"
#include "primitives/lib_trig.h"
#include "primitives/vector.h"
#include "scenes/scenes.h"

namespace {

constexpr int lattice_size = 3;            // indices 0, 1, 2 per axis: 27 balls, records 0..26
constexpr float spacing_amplitude = 3.0f;  // spacing 3 cos(t) + 4: 1..7 units
constexpr float spacing_offset = 4.0f;
constexpr float radius_rate = 2.0f;        // radius cos(2t) + 2: 1..3 units
constexpr float radius_offset = 2.0f;
constexpr float ball_blue = 0.5f;

// cos^2(index t): the channel of a ball by its lattice index.
float pulse(int index, float t) {
    const float c = lib_cos(static_cast<float>(index) * t);
    return c * c;
}

}  // namespace

// Lattice space: the middle index J sets x, the outer I sets y, the inner K sets z, each at
// -S, 0 or +S about the origin; the points are turned by (t, t, t) into ball space (y down).
// Spacing, radius and the channels by index depend on t alone, so they are worked out once per frame.
void scene_ball_lattice(float t) {
    set_rotation(t, t, t);
    const float spacing = spacing_amplitude * lib_cos(t) + spacing_offset;
    const float radius = lib_cos(radius_rate * t) + radius_offset;
    float channel[lattice_size];
    for (int index = 0; index < lattice_size; ++index) channel[index] = pulse(index, t);
    static ball_paint balls[lattice_size * lattice_size * lattice_size];
    int ball = 0;
    for (int I = 0; I < lattice_size; ++I) {
        for (int J = 0; J < lattice_size; ++J) {
            for (int K = 0; K < lattice_size; ++K, ++ball) {
                const vec3 centre = rotate_point(spacing * static_cast<float>(1 - J),
                                                 spacing * static_cast<float>(1 - I),
                                                 spacing * static_cast<float>(1 - K));
                ball_table[ball][0] = centre.x;
                ball_table[ball][1] = centre.y;
                ball_table[ball][2] = centre.z;
                ball_table[ball][3] = radius;
                balls[ball] = ball_paint{ball, channel[I], channel[J], ball_blue};
            }
        }
    }
    draw_balls(balls, ball);
}
