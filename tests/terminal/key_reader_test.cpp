// Key reader: what keys a byte stream gives, however it is split into reads, and that the
// terminal's replies give none even when they stall half-way.
#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int seq = key_sequence;

void collect(const key_output& out, std::vector<int>& keys) {
    for (int i = 0; i < out.count; ++i) keys.push_back(out.keys[i]);
}

// Feeds bytes in two reads cut at split. With pause, the input falls silent between the reads
// long enough for the reader's wait to run out, as the keyboard then calls the timeout. The
// stream's end is always silence.
std::vector<int> keys_of(const std::string& bytes, std::size_t split, bool pause) {
    key_reader reader;
    std::vector<int> keys;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == split && pause && key_reader_waiting(reader)) collect(key_reader_timeout(reader), keys);
        collect(key_reader_feed(reader, static_cast<unsigned char>(bytes[i])), keys);
    }
    if (key_reader_waiting(reader)) collect(key_reader_timeout(reader), keys);
    return keys;
}

std::string printable(const std::string& bytes) { return ::testing::PrintToString(bytes); }

TEST(KeyReader, GivesTheSameKeysHoweverTheBytesAreSplit) {
    const std::string long_osc = "\x1b]52;c;" + std::string(2000, 'A') + "\x07";
    const struct {
        std::string bytes;
        std::vector<int> keys;
    } cases[] = {
        // Keys, as before.
        {"\x1b", {27}},
        {"\x1b\x1b", {27, 27}},
        {"\x1bx", {27, 'x'}},                               // Alt+x
        {"abc\x1b" "def", {'a', 'b', 'c', 27, 'd', 'e', 'f'}},
        {"\x1b[A", {seq | 'A'}},
        {"\x1bOP", {seq | 'P'}},
        {"\x1b[15~", {seq | '~'}},
        {"\x1b[1;5C", {seq | 'C'}},
        {"\x1b[[B", {seq | 'B'}},                           // Linux console F2
        {"\x1b[", {seq | '['}},
        {"\x1b[\x1b", {seq | '[', 27}},
        {"\x1bO\x1b", {seq | 'O', 27}},
        {"\x1b[[\x1b", {seq | '[', 27}},
        {"\x1bP", {27, 'P'}},                               // Alt+P: an introducer with nothing after it
        {"\x1b]", {27, ']'}},
        // Replies, alone and among keys.
        {"\x1bP1$r0;38:2::10:20:30m\x1b\\", {}},           // DCS, ended by ST
        {"\x1bP1$r0m\x07", {}},                              // DCS, ended by BEL
        {"\x1b]11;rgb:0000/0000/0000\x07", {}},              // OSC
        {"\x1b]11;rgb:0000/0000/0000\x1b\\", {}},
        {"\x1b_Gi=1;OK\x1b\\", {}},                          // APC
        {"\x1b^note\x07", {}},                               // PM
        {"\x1bXstring\x1b\\", {}},                           // SOS
        {"\x1b[?64;1;2;22c", {}},                            // primary device attributes
        {"\x1b[>41;390;0c", {}},                             // secondary device attributes
        {"\x1b[12;40R", {}},                                 // cursor position
        {"\x1b[0n", {}},                                     // device status
        {"\x1b[?2026;2$y", {}},                              // mode report
        {"\x1b[6;18;9t\x1b[4;900;720t", {}},                 // cell and text area sizes
        {long_osc, {}},
        {"a\x1bP1$r0m\x1b\\b\x1b[?64c" "c" + long_osc + "d", {'a', 'b', 'c', 'd'}},
        {"\x1bP1$r0m\x1b\\\x1bP1$r0m\x1b\\\x1b[?64c\x1b[?64c", {}},  // twice
        {long_osc + "\x1b", {27}},
        // A reply cut short by ESC: that ESC counts as it would anywhere.
        {"\x1bP1$r38;2;10\x1b", {27}},
        {"\x1b]0;title\x1bx", {27, 'x'}},
        {"\x1bP1$r38\x1b\x1b", {27, 27}},
        {"\x1bP1$r38\x1b[A", {seq | 'A'}},
        {"\x1b[?64;1\x1b", {seq | '1', 27}},
        {"\x1b_G\x1b", {27}},
    };
    for (const auto& c : cases) {
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            ASSERT_EQ(keys_of(c.bytes, split, false), c.keys) << printable(c.bytes) << " split at " << split;
        }
    }
}

TEST(KeyReader, RepliesThatStallGiveNoKeys) {
    // Silence after a reply's first content byte never makes a key of it, however long; only a
    // pause between the ESC and the backslash of ST is taken as ESC pressed, since an ESC must
    // never wait on bytes that may not come.
    const std::string replies[] = {
        "\x1bP1$r0;38:2::10:20:30m\x1b\\",
        "\x1b]11;rgb:0000/0000/0000\x07",
        "\x1b_Gi=1;OK\x1b\\",
        "\x1b^note\x07",
        "\x1bXstring\x1b\\",
        "\x1b]52;c;" + std::string(600, 'A') + "\x1b\\",
    };
    for (const std::string& reply : replies) {
        for (std::size_t split = 3; split <= reply.size(); ++split) {
            if (reply[split - 1] == '\x1b') continue;
            EXPECT_EQ(keys_of(reply, split, true), std::vector<int>{}) << printable(reply) << " paused at " << split;
        }
        const std::vector<int> paused_in_st = reply.back() == '\\' ? std::vector<int>{27, '\\'} : std::vector<int>{};
        EXPECT_EQ(keys_of(reply, reply.size() - 1, true), paused_in_st)
            << "paused inside ST: ESC, then the backslash " << printable(reply);
    }
}

}  // namespace
