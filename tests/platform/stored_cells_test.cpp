// Stored cells: kaxo-frame --cells must print, at times covering every scene and caption, exactly the
// frames on record (an FNV-1a 64 hash of each frame's 50 printed lines).
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct stored_cells {
    std::string seconds;
    std::uint64_t hash;
};

std::uint64_t fnv1a(const std::string& text) {
    // Standard FNV-1a 64-bit offset basis. Each byte is XORed in and then multiplied by the 64-bit
    // FNV prime, wrapping modulo 2^64.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : text) hash = (hash ^ byte) * 1099511628211ull;
    return hash;
}

// Reads "seconds hash" lines, skipping '#' comments.
std::vector<stored_cells> read_stored_cells(const char* path) {
    std::vector<stored_cells> frames;
    FILE* f = std::fopen(path, "r");
    if (!f) return frames;
    char line[256];
    char seconds[64];
    while (std::fgets(line, sizeof line, f)) {
        std::uint64_t hash = 0;
        if (line[0] == '#') continue;
        // %63s keeps seconds within its buffer. Blank or malformed lines give fewer than two
        // fields and are skipped.
        if (std::sscanf(line, "%63s %" SCNx64, seconds, &hash) == 2) frames.push_back({seconds, hash});
    }
    std::fclose(f);
    return frames;
}

TEST(StoredCells, KaxoFramePrintsTheStoredFramesAtEveryScene) {
    const std::vector<stored_cells> frames = read_stored_cells(KAXO_SOURCE_DIR "/tests/data/kaxo_frame_cells.txt");
    // Fewer than ten records means the data file is missing or nearly empty.
    ASSERT_GE(frames.size(), 10u);
    std::string command = std::string(KAXO_BINARY_DIR) + "/kaxo-frame --cells";
    // All times go in one run, so frames come back in file order.
    for (const stored_cells& frame : frames) command += " " + frame.seconds;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> printed(1);
    int lines = 0;
    for (int c; (c = std::fgetc(pipe)) != EOF;) {
        printed.back() += static_cast<char>(c);
        // A new string starts after every 50th newline. For example, 3 frames give 150 lines and 4
        // strings, the last one empty.
        if (c == '\n' && ++lines % 50 == 0) printed.emplace_back();
    }
    EXPECT_EQ(pclose(pipe), 0);
    // Drops the empty string opened after the last complete frame.
    printed.pop_back();
    ASSERT_EQ(printed.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        // Each hash covers the frame's 50 lines, including their newlines.
        EXPECT_EQ(fnv1a(printed[i]), frames[i].hash) << "t=" << frames[i].seconds;
    }
}

}  // namespace
