// Unseen picture: time with part of the picture cut off, per terminal size, and the line that says so.
#include "terminal/unseen_picture.h"

#include <cstdio>

namespace {

constexpr std::uint32_t shortest_told_ms = 100;  // shorter stretches read "less than 0.1 s"

// Adds ms to the entry of the size, making one when there is room.
void add_time(unseen_record& record, std::uint32_t ms) {
    // The total grows before the size search, so once all eight slots hold other sizes, time at a
    // further size still counts in total_ms while no entry receives it.
    record.total_ms += ms;
    for (int i = 0; i < record.size_count; ++i) {
        unseen_size& size = record.sizes[i];
        // An entry matches on size and view together: the same 60 x 20 terminal in the block view
        // and then in the cell view gives two entries.
        if (size.columns == record.columns && size.rows == record.rows && size.view == record.view) {
            size.ms += ms;
            return;
        }
    }
    if (record.size_count < unseen_sizes_kept) {
        record.sizes[record.size_count++] = unseen_size{record.columns, record.rows, record.view, ms};
    }
}

const char* view_name(picture_view view) {
    if (view == picture_view::cells) return "the cell view";
    if (view == picture_view::blocks) return "the block view";
    return "the wide view";
}

}  // namespace

void unseen_note_frame(unseen_record& record, bool whole, picture_view view, int columns, int rows,
                       std::uint32_t now_ms) {
    // Closing first charges the time since the previous cut frame to that frame's size and view,
    // before this frame's size and view overwrite those fields.
    unseen_close(record, now_ms);
    // A whole frame leaves cutting false, so the time until the next frame is not counted.
    if (whole) return;
    record.cutting = true;
    record.columns = columns;
    record.rows = rows;
    record.view = view;
    record.since_ms = now_ms;
    add_time(record, 0);  // a cut frame names its size even when nothing follows it
}

void unseen_close(unseen_record& record, std::uint32_t now_ms) {
    if (!record.cutting) return;
    // Unsigned subtraction; with a clock that never goes back, this is the elapsed milliseconds.
    add_time(record, now_ms - record.since_ms);
    record.cutting = false;
}

std::size_t unseen_line(const unseen_record& record, bool without_utf8, char* out, std::size_t capacity) {
    if (record.size_count == 0 || capacity == 0) return 0;
    // The strict > below keeps the earliest entry when two sizes hold equally long.
    const unseen_size* longest = &record.sizes[0];
    for (int i = 1; i < record.size_count; ++i) {
        if (record.sizes[i].ms > longest->ms) longest = &record.sizes[i];
    }
    char duration[32];
    if (record.total_ms < shortest_told_ms) {
        std::snprintf(duration, sizeof duration, "less than 0.1 s");
    } else {
        // Tenths are cut off, not rounded: 12345 ms gives 12 and 123 % 10 = 3, so "12.3 s"; 100 ms
        // gives "0.1 s".
        std::snprintf(duration, sizeof duration, "%u.%u s", static_cast<unsigned>(record.total_ms / 1000),
                      static_cast<unsigned>(record.total_ms / 100 % 10));
    }
    // Placing on the largest grid shows the whole view, so view_columns and view_rows are the
    // view's full need, e.g. 80 x 25 for the block view.
    const view_placement whole = place_view(longest->view, grid_max_columns, grid_max_rows);
    const int length = std::snprintf(
        out, capacity, "kaxo: part of the picture was not shown for %s (the terminal had %s%d x %d cells; %s needs %d x %d).\n",
        duration, record.size_count > 1 ? "several sizes, longest " : "", longest->columns, longest->rows,
        without_utf8 ? "without UTF-8 the picture" : view_name(longest->view), whole.view_columns, whole.view_rows);
    if (length < 0) return 0;
    // snprintf returns the length it would have written; when out was too small, the result is
    // capped to capacity - 1, the bytes actually stored before the terminating NUL.
    return static_cast<std::size_t>(length) < capacity ? static_cast<std::size_t>(length) : capacity - 1;
}
