// Unseen picture record: time counts only while the last frame shown was cut, and sizes beyond the
// kept ones still count in the total without overrunning the table.
#include "terminal/unseen_picture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string line_of(const unseen_record& record) {
    char line[192];
    const std::size_t length = unseen_line(record, false, line, sizeof line);
    return std::string(line, length);
}

TEST(UnseenPicture, CountsCutStretchesOnlyAndNamesTheLongestSize) {
    unseen_record record{};
    EXPECT_EQ(line_of(record), "") << "nothing cut, nothing said";
    unseen_note_frame(record, true, picture_view::cells, 80, 50, 0);
    unseen_note_frame(record, false, picture_view::blocks, 80, 24, 1000);
    unseen_note_frame(record, false, picture_view::blocks, 80, 24, 1400);  // still cut: 0.4 s so far
    unseen_note_frame(record, true, picture_view::cells, 100, 60, 2000);   // whole again after 1.0 s
    unseen_note_frame(record, false, picture_view::blocks, 60, 20, 9000);
    unseen_close(record, 9500);
    unseen_close(record, 20000);  // closing twice adds nothing
    EXPECT_EQ(line_of(record),
              "kaxo: part of the picture was not shown for 1.5 s (the terminal had several sizes, longest 80 x 24 "
              "cells; the block view needs 80 x 25).\n");
}

TEST(UnseenPicture, SizesBeyondTheKeptOnesCountInTheTotal) {
    unseen_record record{};
    std::uint32_t now = 0;
    for (int i = 0; i < unseen_sizes_kept + 3; ++i) {
        unseen_note_frame(record, false, picture_view::cells, 70 + i, 40, now);
        now += i < unseen_sizes_kept ? 100 : 1000;
    }
    unseen_close(record, now);
    EXPECT_EQ(record.size_count, unseen_sizes_kept);
    EXPECT_EQ(record.total_ms, unseen_sizes_kept * 100u + 3000u);
    EXPECT_NE(line_of(record).find("for 3.8 s (the terminal had several sizes"), std::string::npos) << line_of(record);
}

}  // namespace
