// Row-kernel versions: the scenes and glow strokes draw the very same bits with the AVX2 kernels and the
// default ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "primitives/glow.h"
#include "scenes/scenes.h"
#include "scenes/show_times.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"

namespace {

class KernelVersions : public ::testing::Test {
protected:
    void TearDown() override { force_default_kernels(false); }
};

TEST_F(KernelVersions, ForcingTheDefaultsTurnsTheWiderVersionsOff) {
    force_default_kernels(true);
    EXPECT_FALSE(use_avx2_kernels());
    force_default_kernels(false);
    EXPECT_EQ(use_avx2_kernels(), avx2_kernels_available());
}

// Colours and depths of one scene at time t, drawn with the default kernels or the widest available.
struct drawn {
    colour colours[buffer_cells];
    float depths[buffer_cells];
};

void draw_scene(void (*scene)(float), float t, bool defaults, drawn& out) {
    force_default_kernels(defaults);
    reset_render_buffers();
    scene(t);
    std::memcpy(out.colours, colour_buffer, sizeof colour_buffer);
    std::memcpy(out.depths, depth_buffer, sizeof depth_buffer);
}

TEST_F(KernelVersions, ScenesDrawTheSameBitsWithEveryVersion) {
    if (!avx2_kernels_available()) GTEST_SKIP() << "this processor runs only the default kernels";
    struct scene_span {
        const char* name;
        void (*scene)(float);
        double first, last;
    };
    // The backdrops, and the 3-D scenes, whose balls and triangles are drawn by kernels too.
    const scene_span scenes[] = {
        {"plasma", scene_plasma, 0.0, show_carpet_start},
        {"carpet", scene_carpet, show_carpet_start, show_end},
        {"ball_lattice", scene_ball_lattice, show_figure_start, show_cubes_start},
        {"cube_lattice", scene_cube_lattice, show_cubes_start, show_end},
    };
    // Times spread over each scene's span (every pattern and ripple phase of the carpet), and times
    // outside the show.
    constexpr int times_per_span = 400;
    const float outside[] = {-7.0f, 1e30f, INFINITY, NAN};
    static drawn wide, narrow;
    for (const scene_span& s : scenes) {
        int differ = 0;
        float first_differ = 0.0f;
        for (int i = 0; i < times_per_span + 4; ++i) {
            const float t = i < times_per_span
                                ? static_cast<float>(s.first + (s.last - s.first) * i / times_per_span)
                                : outside[i - times_per_span];
            draw_scene(s.scene, t, false, wide);
            draw_scene(s.scene, t, true, narrow);
            if (std::memcmp(&wide, &narrow, sizeof wide) != 0 && differ++ == 0) first_differ = t;
        }
        EXPECT_EQ(differ, 0) << s.name << " differs first at t=" << first_differ;
    }
}

// Glow of one segment drawn with the default kernels or the widest available, in stroke space with the
// identity transform.
void draw_segment(const float (&segment)[5], bool defaults, float* out) {
    force_default_kernels(defaults);
    reset_render_buffers();
    stroke_transform = glow_transform{0.0f, 0.0f, 1.0f};
    draw_glow_segment(segment[0], segment[1], segment[2], segment[3], segment[4]);
    std::memcpy(out, glow_buffer, sizeof glow_buffer);
}

TEST_F(KernelVersions, GlowSegmentsRaiseTheSameBitsWithEveryVersion) {
    if (!avx2_kernels_available()) GTEST_SKIP() << "this processor runs only the default kernels";
    // x0, y0, x1, y1, width: slopes of every kind, power-of-two and other widths, the screen's edges.
    const float segments[][5] = {
        {10.0f, 10.0f, 70.0f, 10.0f, 1.0f},   {10.0f, 5.0f, 70.0f, 45.0f, 0.8f},  {40.0f, 2.0f, 40.0f, 48.0f, 2.0f},
        {3.3f, 47.1f, 77.7f, 1.9f, 0.55f},     {25.0f, 25.0f, 25.0f, 25.0f, 1.5f}, {-20.0f, -5.0f, 100.0f, 60.0f, 3.0f},
        {79.5f, 0.2f, 79.9f, 49.7f, 0.25f},    {12.0f, 30.0f, 13.0f, 30.001f, 6.0f},
    };
    static float wide[buffer_cells], narrow[buffer_cells];
    for (const auto& segment : segments) {
        draw_segment(segment, false, wide);
        draw_segment(segment, true, narrow);
        EXPECT_GT(*std::max_element(wide, wide + buffer_cells), 0.5f) << "the segment must show";
        EXPECT_EQ(std::memcmp(wide, narrow, sizeof wide), 0)
            << "segment " << segment[0] << "," << segment[1] << " to " << segment[2] << "," << segment[3];
    }
}

}  // namespace
