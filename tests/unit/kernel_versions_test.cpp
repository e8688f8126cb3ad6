// Row-kernel versions: the backdrops draw the very same bits with the AVX2 kernels and the default ones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "primitives/kernel_choice.h"
#include "scenes/scenes.h"
#include "scenes/show_times.h"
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

// Colours of one backdrop at time t, drawn with the default kernels or the widest available.
void draw_backdrop(void (*scene)(float), float t, bool defaults, colour* out) {
    force_default_kernels(defaults);
    reset_render_buffers();
    scene(t);
    std::memcpy(out, colour_buffer, sizeof colour_buffer);
}

TEST_F(KernelVersions, BackdropsDrawTheSameBitsWithEveryVersion) {
    if (!avx2_kernels_available()) GTEST_SKIP() << "this processor runs only the default kernels";
    struct backdrop {
        const char* name;
        void (*scene)(float);
        double first, last;
    };
    const backdrop backdrops[] = {
        {"plasma", scene_plasma, 0.0, show_carpet_start},
        {"carpet", scene_carpet, show_carpet_start, show_end},
    };
    // Times spread over each backdrop's span (every pattern and ripple phase of the carpet), and
    // times outside the show.
    constexpr int times_per_span = 400;
    const float outside[] = {-7.0f, 1e30f, INFINITY, NAN};
    static colour wide[buffer_cells], narrow[buffer_cells];
    for (const backdrop& b : backdrops) {
        int differ = 0;
        float first_differ = 0.0f;
        for (int i = 0; i < times_per_span + 4; ++i) {
            const float t = i < times_per_span
                                ? static_cast<float>(b.first + (b.last - b.first) * i / times_per_span)
                                : outside[i - times_per_span];
            draw_backdrop(b.scene, t, false, wide);
            draw_backdrop(b.scene, t, true, narrow);
            if (std::memcmp(wide, narrow, sizeof wide) != 0 && differ++ == 0) first_differ = t;
        }
        EXPECT_EQ(differ, 0) << b.name << " differs first at t=" << first_differ;
    }
}

}  // namespace
