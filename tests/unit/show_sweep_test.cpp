// Every frame of the show at 20 frames per second through the real scenes: under the sanitizers this
// catches out-of-range float-to-int conversions and out-of-bounds writes anywhere in the drawing.
#include <gtest/gtest.h>

#include <cstring>

#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"

namespace {

TEST(ShowSweep, EveryFrameAtTwentyPerSecondResolvesToRampCharactersAndDistinctColours) {
    build_colour_cube();
    for (int frame = 0; frame <= 55 * 20; ++frame) {
        const float t = static_cast<float>(frame / 20.0);
        draw_frame_at(t);
        for (int cell = 0; cell < plane_cells; ++cell) {
            ASSERT_NE(std::memchr(shade_ramp, char_plane[cell], 11), nullptr) << "t=" << t << " cell " << cell;
            ASSERT_NE(attr_plane[cell] >> 4, attr_plane[cell] & 0xF) << "t=" << t << " cell " << cell;
            ASSERT_LT(attr_plane[cell], 0x100) << "t=" << t << " cell " << cell;
        }
    }
}

}  // namespace
