// Kernel versions: the scenes, glow strokes, glow blend and resolve pass give the very same bits with the
// AVX-512, AVX2 and default kernels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "primitives/glow.h"
#include "scenes/schedule.h"
#include "scenes/scenes.h"
#include "scenes/show_times.h"
#include "shading/colour_cube.h"
#include "shading/kernel_choice.h"
#include "shading/render_buffers.h"
#include "shading/resolve_frame.h"

namespace {

class KernelVersions : public ::testing::Test {
protected:
    static void SetUpTestSuite() { build_colour_cube(); }
    void TearDown() override { cap_kernel_version(kernel_version::avx512); }
};

// The wider versions this processor runs, each to be compared with the default one; empty when it
// runs only the default.
std::vector<kernel_version> wider_versions() {
    std::vector<kernel_version> versions;
    for (int v = 1; v <= static_cast<int>(widest_kernel_version()); ++v) {
        versions.push_back(static_cast<kernel_version>(v));
    }
    return versions;
}

TEST_F(KernelVersions, TheCapHoldsEveryVersionAtOrBelowIt) {
    const kernel_version widest = widest_kernel_version();
    for (const kernel_version cap : {kernel_version::plain, kernel_version::avx2, kernel_version::avx512}) {
        cap_kernel_version(cap);
        EXPECT_EQ(kernel_version_in_use(), cap < widest ? cap : widest) << kernel_version_name(cap);
    }
    std::printf("kernel versions run here: default (SSE2)");
    for (const kernel_version v : wider_versions()) std::printf(", %s", kernel_version_name(v));
    std::printf("\n");
}

// Colours and depths of one scene at time t, drawn with the default kernels or the widest available.
struct drawn {
    colour colours[buffer_cells];
    float depths[buffer_cells];
};

void draw_scene(void (*scene)(float), float t, kernel_version version, drawn& out) {
    cap_kernel_version(version);
    reset_render_buffers();
    scene(t);
    std::memcpy(out.colours, colour_buffer, sizeof colour_buffer);
    std::memcpy(out.depths, depth_buffer, sizeof depth_buffer);
}

TEST_F(KernelVersions, ScenesDrawTheSameBitsWithEveryVersion) {
    if (wider_versions().empty()) GTEST_SKIP() << "this processor runs only the default kernels";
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
    for (const kernel_version version : wider_versions()) {
        for (const scene_span& s : scenes) {
            int differ = 0;
            float first_differ = 0.0f;
            for (int i = 0; i < times_per_span + 4; ++i) {
                const float t = i < times_per_span
                                    ? static_cast<float>(s.first + (s.last - s.first) * i / times_per_span)
                                    : outside[i - times_per_span];
                draw_scene(s.scene, t, version, wide);
                draw_scene(s.scene, t, kernel_version::plain, narrow);
                if (std::memcmp(&wide, &narrow, sizeof wide) != 0 && differ++ == 0) first_differ = t;
            }
            EXPECT_EQ(differ, 0) << s.name << " differs first at t=" << first_differ << " with "
                                 << kernel_version_name(version);
        }
    }
}

// Glow of one segment drawn with the given kernels, in stroke space with the identity transform.
void draw_segment(const float (&segment)[5], kernel_version version, float* out) {
    cap_kernel_version(version);
    reset_render_buffers();
    stroke_transform = glow_transform{0.0f, 0.0f, 1.0f};
    draw_glow_segment(segment[0], segment[1], segment[2], segment[3], segment[4]);
    std::memcpy(out, glow_buffer, sizeof glow_buffer);
}

TEST_F(KernelVersions, GlowSegmentsRaiseTheSameBitsWithEveryVersion) {
    if (wider_versions().empty()) GTEST_SKIP() << "this processor runs only the default kernels";
    // x0, y0, x1, y1, width: slopes of every kind, power-of-two and other widths, the screen's edges.
    const float segments[][5] = {
        {10.0f, 10.0f, 70.0f, 10.0f, 1.0f},   {10.0f, 5.0f, 70.0f, 45.0f, 0.8f},  {40.0f, 2.0f, 40.0f, 48.0f, 2.0f},
        {3.3f, 47.1f, 77.7f, 1.9f, 0.55f},     {25.0f, 25.0f, 25.0f, 25.0f, 1.5f}, {-20.0f, -5.0f, 100.0f, 60.0f, 3.0f},
        {79.5f, 0.2f, 79.9f, 49.7f, 0.25f},    {12.0f, 30.0f, 13.0f, 30.001f, 6.0f},
    };
    static float wide[buffer_cells], narrow[buffer_cells];
    for (const kernel_version version : wider_versions()) {
        for (const auto& segment : segments) {
            draw_segment(segment, version, wide);
            draw_segment(segment, kernel_version::plain, narrow);
            EXPECT_GT(*std::max_element(wide, wide + buffer_cells), 0.5f) << "the segment must show";
            EXPECT_EQ(std::memcmp(wide, narrow, sizeof wide), 0)
                << "segment " << segment[0] << "," << segment[1] << " to " << segment[2] << "," << segment[3]
                << " with " << kernel_version_name(version);
        }
    }
}

// Everything a frame leaves behind: both planes and the buffers the resolve pass and glow blend reset.
struct frame_state {
    unsigned char characters[plane_cells];
    std::uint16_t attributes[plane_cells];
    colour colours[buffer_cells];
    float depths[buffer_cells];
    float glows[buffer_cells];
};

void keep_state(frame_state& out) {
    std::memcpy(out.characters, char_plane, sizeof char_plane);
    std::memcpy(out.attributes, attr_plane, sizeof attr_plane);
    std::memcpy(out.colours, colour_buffer, sizeof colour_buffer);
    std::memcpy(out.depths, depth_buffer, sizeof depth_buffer);
    std::memcpy(out.glows, glow_buffer, sizeof glow_buffer);
}

void draw_frame(float t, kernel_version version, frame_state& out) {
    cap_kernel_version(version);
    reset_render_buffers();
    draw_frame_at(t);
    keep_state(out);
}

TEST_F(KernelVersions, WholeFramesAreTheSameWithEveryVersion) {
    if (wider_versions().empty()) GTEST_SKIP() << "this processor runs only the default kernels";
    // Every 25 ms of the show: every scene, caption and glow stroke, and the switches between them.
    constexpr int show_ms = 55000;
    constexpr int step_ms = 25;
    static frame_state wide, narrow;
    int differ = 0;
    int first_differ = 0;
    for (int ms = 0; ms <= show_ms; ms += step_ms) {
        const float t = static_cast<float>(ms / 1000.0);
        draw_frame(t, kernel_version::plain, narrow);
        for (const kernel_version version : wider_versions()) {
            draw_frame(t, version, wide);
            if (std::memcmp(&wide, &narrow, sizeof wide) != 0 && differ++ == 0) first_differ = ms;
        }
    }
    EXPECT_EQ(differ, 0) << "frames differ, first at " << first_differ << " ms";
}

// Channel values a scene could leave behind by a fault, and the edges of the cube's truncation.
const float stray_channels[] = {
    NAN, -INFINITY, -1.0f, -0.0f, 0.0f, 1e-40f, 0.0158f, 0.5f, 0.98412f, 0.999f,
    std::nextafter(1.0f, 0.0f), 1.0f, 1.0001f, 1e30f, INFINITY,
};
constexpr int stray_count = sizeof stray_channels / sizeof stray_channels[0];

// Fills every cell, guard cells included, with a combination of the stray channels (combination k mod
// stray_count^3, k counting down the columns), its depth with k and its glow with a hundredth from 0 to 1.
void fill_stray_colours() {
    reset_render_buffers();
    for (int column = 0; column < buffer_columns; ++column) {
        for (int row = 0; row < buffer_rows; ++row) {
            const int k = (column * screen_rows + row) % (stray_count * stray_count * stray_count);
            const int i = buffer_index(column, row);
            colour_buffer[i] = colour{stray_channels[k / (stray_count * stray_count)],
                                      stray_channels[k / stray_count % stray_count], stray_channels[k % stray_count]};
            depth_buffer[i] = static_cast<float>(k);
            glow_buffer[i] = static_cast<float>(k % 101) / 100.0f;
        }
    }
}

TEST_F(KernelVersions, ResolveShadesStrayColoursLikeShadeCellWithEveryVersion) {
    static frame_state versions[kernel_version_count];
    for (int v = 0; v < kernel_version_count; ++v) {
        cap_kernel_version(static_cast<kernel_version>(v));
        fill_stray_colours();
        resolve_frame();
        keep_state(versions[v]);
    }
    for (int v = 1; v < kernel_version_count; ++v) {
        EXPECT_EQ(std::memcmp(&versions[0], &versions[v], sizeof versions[0]), 0) << "version " << v;
    }
    // The one-cell shade_cell is the reference for what each cell shows.
    fill_stray_colours();
    for (int column = 0; column < screen_columns; ++column) {
        for (int row = 0; row < screen_rows; ++row) {
            const colour c = colour_buffer[buffer_index(column, row)];
            const int cell = plane_index(column, row);
            shade_cell(cell, c.red, c.green, c.blue);
            ASSERT_EQ(versions[0].characters[cell], char_plane[cell]) << column << "," << row;
            ASSERT_EQ(versions[0].attributes[cell], attr_plane[cell]) << column << "," << row;
        }
    }
}

TEST_F(KernelVersions, GlowBlendMixesTheSameBitsWithEveryVersion) {
    // Stroke colours in and out of range; glows from 0 to 1 in hundredths under stray cell colours.
    const colour strokes[] = {{1.0f, 1.0f, 1.0f}, {0.2f, 0.5f, 1.0f}, {0.0f, 0.0f, 0.0f}, {-0.5f, 2.0f, 1e30f}};
    static frame_state versions[kernel_version_count];
    for (const colour& stroke : strokes) {
        for (int v = 0; v < kernel_version_count; ++v) {
            cap_kernel_version(static_cast<kernel_version>(v));
            fill_stray_colours();
            blend_glow(stroke.red, stroke.green, stroke.blue);
            keep_state(versions[v]);
        }
        for (int v = 1; v < kernel_version_count; ++v) {
            EXPECT_EQ(std::memcmp(&versions[0], &versions[v], sizeof versions[0]), 0)
                << "stroke " << stroke.red << "," << stroke.green << "," << stroke.blue << ", version " << v;
        }
    }
}

}  // namespace
