// Golden screens: frames printed by kaxo-frame, sent through the console encoder and decoded by a
// real terminal emulator, show exactly the printed cells; and kaxo-frame prints what the show draws.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/frame_encoder.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "shell/timeline.h"
#include "vterm_screen.h"

namespace {

struct printed_frame {
    unsigned char chars[plane_cells];
    std::uint16_t attrs[plane_cells];
};

// Runs kaxo-frame --cells on the times and parses its frames (50 lines of 80 "CCAA" cells each).
std::vector<printed_frame> run_kaxo_frame(const std::string& times) {
    const std::string command = std::string(KAXO_BINARY_DIR) + "/kaxo-frame --cells " + times;
    FILE* pipe = popen(command.c_str(), "r");
    std::vector<printed_frame> frames;
    // On popen failure the result is empty, and the callers' count assertions then fail.
    if (!pipe) return frames;
    unsigned code = 0;
    int cell = 0;
    printed_frame frame{};
    // Each cell is four hex digits: the high byte is the character and the low byte the attribute.
    // For example, 2E07 gives 0x2E and 0x07.
    while (std::fscanf(pipe, "%4x", &code) == 1) {
        frame.chars[cell] = static_cast<unsigned char>(code >> 8);
        frame.attrs[cell] = static_cast<std::uint16_t>(code & 0xFF);
        // A frame is complete after plane_cells cells. The counter then restarts for the next
        // frame.
        if (++cell == plane_cells) {
            frames.push_back(frame);
            cell = 0;
        }
    }
    // A status of 0 requires kaxo-frame to have exited normally with code 0.
    EXPECT_EQ(pclose(pipe), 0);
    // Leftover cells at end of input mean the last frame was cut short.
    EXPECT_EQ(cell, 0) << "a partial frame was printed";
    return frames;
}

// Times across every phase and both switches, in the order the show reaches them.
const char* const golden_times = "0.5 3 12.99 13 21.03 24.52 30 35 40.29 46.3 52.5 55";

TEST(GoldenScreens, PrintedFramesDecodeToThePrintedCellsInBothColourModes) {
    const std::vector<printed_frame> frames = run_kaxo_frame(golden_times);
    // Twelve frames, one for each time in golden_times.
    ASSERT_EQ(frames.size(), 12u);
    static char bytes[frame_encoding_capacity];
    for (bool truecolor : {false, true}) {
        emulated_terminal term(screen_rows, screen_columns);
        static terminal_screen shown;
        static terminal_grid grid;
        // The shown state is forgotten once per colour mode, so the first frame draws everything
        // and later ones are deltas against it.
        terminal_screen_forget(shown);
        for (size_t i = 0; i < frames.size(); ++i) {
            grid_of_planes(frames[i].chars, frames[i].attrs, truecolor, grid);
            // This overload encodes the grid built for the colour mode, writing UTF-8, and returns
            // the byte count fed next.
            const size_t n = encode_frame(grid, terminal_charset::utf8, shown, bytes);
            term.feed(bytes, n);
            EXPECT_EQ(screen_mismatch(term, frames[i].chars, frames[i].attrs, truecolor), "")
                << "frame " << i << (truecolor ? " (24-bit)" : " (16 colours)");
        }
    }
}

TEST(GoldenScreens, KaxoFramePrintsWhatTheShowDraws) {
    const std::vector<printed_frame> frames = run_kaxo_frame(golden_times);
    ASSERT_EQ(frames.size(), 12u);
    build_colour_cube();
    // These must match golden_times entry for entry and in the same order, since frames are
    // compared by index.
    const float times[] = {0.5f, 3.0f, 12.99f, 13.0f, 21.03f, 24.52f, 30.0f, 35.0f, 40.29f, 46.3f, 52.5f, 55.0f};
    for (size_t i = 0; i < frames.size(); ++i) {
        draw_frame_at(times[i]);
        int differ = 0;
        for (int cell = 0; cell < plane_cells; ++cell) {
            // A cell counts once if its character, its attribute or both differ.
            differ += char_plane[cell] != frames[i].chars[cell] || attr_plane[cell] != frames[i].attrs[cell];
        }
        EXPECT_EQ(differ, 0) << "t=" << times[i];
    }
}

TEST(KaxoFrame, BadInputIsRefusedWithStatusTwoAndNothingOnStandardOutput) {
    // The empty string passes no arguments at all.
    const char* const bad[] = {"", "nan", "inf", "-1", "55.001", "1e999", "--colour 3", "3x", "--cells"};
    for (const char* args : bad) {
        // Standard error is discarded; only standard output is checked for emptiness.
        const std::string command = std::string(KAXO_BINARY_DIR) + "/kaxo-frame " + args + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        for (int c; (c = std::fgetc(pipe)) != EOF;) out += static_cast<char>(c);
        const int status = pclose(pipe);
        // The process must have exited rather than been killed, and with status 2.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << args;
        EXPECT_EQ(out, "") << args;
    }
}

}  // namespace
