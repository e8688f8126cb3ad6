// Unseen picture: how long, and at which terminal sizes, part of the picture could not be shown.
#pragma once
#include <cstddef>
#include <cstdint>

#include "terminal/terminal_view.h"

// Terminal sizes told apart; time at further sizes counts in the total only.
constexpr int unseen_sizes_kept = 8;

// Time spent at one terminal size with part of the picture cut off.
struct unseen_size {
    int columns, rows;    // the terminal's size
    picture_view view;    // the view shown there
    std::uint32_t ms;     // time at this size, in milliseconds
};

// The whole show's record, kept by the console. Zero-initialised it is empty.
struct unseen_record {
    std::uint32_t total_ms;             // all time with part of the picture unseen
    unseen_size sizes[unseen_sizes_kept];
    int size_count;
    bool cutting;                       // the last frame shown was cut
    int columns, rows;                  // its terminal size, and the time it was shown
    picture_view view;
    std::uint32_t since_ms;
};

// Notes a frame shown at now_ms (a clock that never goes back) on a terminal of columns x rows in
// view; whole: every picture cell was shown. The time since the previous frame counts as unseen when
// that frame was cut. Called by the console for every frame it shows.
void unseen_note_frame(unseen_record& record, bool whole, picture_view view, int columns, int rows,
                       std::uint32_t now_ms);

// Ends the record at now_ms, when the show gives the terminal back.
void unseen_close(unseen_record& record, std::uint32_t now_ms);

// The line to print after the show when part of the picture was unseen, into out (capacity bytes,
// plain ASCII ending in a newline), e.g. "kaxo: part of the picture was not shown for 12.3 s (the
// terminal had 60 x 20 cells; the block view needs 80 x 25)."; after several sizes it names the one
// that held longest ("the terminal had several sizes, longest 60 x 20 cells"). without_utf8: the cell
// view was shown because the charset lacks the half block. Returns the length, 0 when the whole
// picture was always shown.
std::size_t unseen_line(const unseen_record& record, bool without_utf8, char* out, std::size_t capacity);
