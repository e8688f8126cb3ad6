// Stored frames: every 50th millisecond of the show must draw exactly the frame whose hash is on
// record, so any change to the picture, however small, fails here and names the frames it touched.
// The same 1,101 frames go through the real scenes, so under the sanitizers this also catches
// out-of-range float-to-int conversions and out-of-bounds writes anywhere in the drawing.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shading/colour_cube.h"
#include "shading/frame_hash.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"

namespace {

// A colour ratio of 0.5 to 1 picks among the first 11 characters of the shade ramp only.
constexpr std::size_t shade_characters_used = 11;

struct stored_frame {
    std::uint32_t ms;
    std::uint64_t hash;
};

// The first cell of the planes that breaks what every resolved cell holds, whatever the picture: a
// character of the shade ramp, a foreground unlike its background and no bits beyond two 16-colour
// indices; -1 when there is none. Holds even when the stored hashes are recorded afresh.
int first_malformed_cell() {
    for (int cell = 0; cell < plane_cells; ++cell) {
        const unsigned attr = attr_plane[cell];
        if (std::memchr(shade_ramp, char_plane[cell], shade_characters_used) == nullptr) return cell;
        if (attr >> 4 == (attr & 0xF) || attr >= 0x100) return cell;
    }
    return -1;
}

// Reads "milliseconds hash" lines, skipping '#' comments.
std::vector<stored_frame> read_stored_frames(const char* path) {
    std::vector<stored_frame> frames;
    FILE* f = std::fopen(path, "r");
    if (!f) return frames;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        stored_frame frame{};
        if (line[0] == '#') continue;
        if (std::sscanf(line, "%" SCNu32 " %" SCNx64, &frame.ms, &frame.hash) == 2) frames.push_back(frame);
    }
    std::fclose(f);
    return frames;
}

TEST(StoredFrames, EveryFiftiethMillisecondDrawsTheStoredFrameOfWellFormedCells) {
    const std::vector<stored_frame> frames = read_stored_frames(KAXO_SOURCE_DIR "/tests/data/frame_hashes_every_50ms.txt");
    ASSERT_EQ(frames.size(), 1101u);
    build_colour_cube();
    std::string changed;
    int changed_count = 0;
    for (const stored_frame& frame : frames) {
        draw_frame_at(frame_time(frame.ms, 0.0f));
        const int malformed = first_malformed_cell();
        ASSERT_EQ(malformed, -1) << "at " << frame.ms << " ms: char " << static_cast<int>(char_plane[malformed])
                                 << ", attr " << attr_plane[malformed];
        if (hash_frame(frame_hash_start) == frame.hash) continue;
        if (++changed_count <= 20) changed += " " + std::to_string(frame.ms);
    }
    EXPECT_EQ(changed_count, 0) << "frames that differ (ms):" << changed;
}

// A hash that skipped a plane, a byte of the attributes or a cell would let changes pass unseen.
TEST(StoredFrames, HashSeesEveryCellOfBothPlanes) {
    build_colour_cube();
    draw_frame_at(30.0f);
    const std::uint64_t drawn = hash_frame(frame_hash_start);
    struct change {
        const char* what;
        int cell;
        unsigned char char_flip;
        std::uint16_t attr_flip;
    };
    const change changes[] = {
        {"first char", 0, 1, 0},
        {"last char", plane_cells - 1, 1, 0},
        {"first attr, low byte", 0, 0, 0x01},
        {"last attr, low byte", plane_cells - 1, 0, 0x10},
        {"middle attr, high byte", plane_cells / 2, 0, 0x100},
    };
    for (const change& c : changes) {
        char_plane[c.cell] ^= c.char_flip;
        attr_plane[c.cell] ^= c.attr_flip;
        EXPECT_NE(hash_frame(frame_hash_start), drawn) << c.what;
        char_plane[c.cell] ^= c.char_flip;
        attr_plane[c.cell] ^= c.attr_flip;
    }
    EXPECT_EQ(hash_frame(frame_hash_start), drawn);
}

}  // namespace
