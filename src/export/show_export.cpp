// Show export: draws the show's frames and hands them to the PNG, GIF and asciicast writers.
#include "export/show_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/asciicast.h"
#include "export/cell_raster.h"
#include "export/gif_movie.h"
#include "export/output_file.h"
#include "export/png_file.h"
#include "export/view_grid.h"
#include "terminal/frame_encoder.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"
#include "shell/fps_meter.h"

namespace {

// The show's end in whole milliseconds (truncated); export_cast counts its frames up to this.
constexpr long show_end_ms = static_cast<long>(show_end * 1000.0);
const char cursor_hidden[] = "\x1b[?25l";
// Sent with the last recorded frame: resets the pen, then shows the cursor again.
const char cursor_shown[] = "\x1b[0m\x1b[?25h";

// Shared by every export below and reused from call to call, so only one export runs at a time.
terminal_grid grid;
raster_image image;
terminal_screen screen;
// Room for one encoded frame plus the cursor, title and positioning sequences added around it.
char frame_bytes[frame_encoding_capacity + 256];

// Draws the frame at ms milliseconds into the planes, with the t the show's own clock gives.
void draw_at_ms(long ms) { draw_frame_at(frame_time(static_cast<std::uint32_t>(ms), 0.0f)); }

// Start of frame k in hundredths of a second, rounded down; at 3 fps the starts are 0, 33, 66.
long gif_frame_cs(int k, int fps) { return static_cast<long>(k) * 100 / fps; }

// Appends the frame-rate title (frames per second, as the show's title reads) to out when it differs
// from the last one sent.
char* put_title(char* out, int fps, char (&last_title)[fps_title_size]) {
    char title[fps_title_size];
    write_fps_title(title, static_cast<double>(fps));
    // An unchanged title adds nothing. A new one is kept in last_title and sent as an OSC 2
    // sequence.
    if (std::strcmp(title, last_title) == 0) return out;
    std::memcpy(last_title, title, sizeof title);
    out += std::sprintf(out, "\x1b]2;%s\x1b\\", title);
    return out;
}

}  // namespace

const char* export_png(const char* path, double t, picture_view view) {
    // The font is open only while cells are rastered, and closed before the file is written.
    const char* error = raster_open_font(still_cell);
    if (error != nullptr) return error;
    draw_frame_at(static_cast<float>(t));
    export_view_grid(view, true, grid);
    raster_grid(grid, true, image);
    raster_close_font();
    return write_png_file(path, image);
}

int gif_frame_count(const time_span& span, int fps) {
    const long span_cs = (span.to_ms - span.from_ms) / 10;
    // Counts the frames that start before the span's end, which is truncated to hundredths. A 1000
    // ms span at 10 fps gives 10 frames, and a 15 ms span gives 1.
    int k = 0;
    while (gif_frame_cs(k, fps) < span_cs) ++k;
    return k;
}

const char* export_gif(const char* path, const time_span* spans, int span_count, int fps, picture_view view) {
    const char* error = raster_open_font(movie_cell);
    if (error != nullptr) return error;
    // This first draw only sizes the movie from the view's grid.
    draw_at_ms(spans[0].from_ms);
    export_view_grid(view, false, grid);
    error = gif_movie_open(path, grid.columns * movie_cell.width, grid.rows * movie_cell.height);
    for (int s = 0; s < span_count && error == nullptr; ++s) {
        const long span_cs = (spans[s].to_ms - spans[s].from_ms) / 10;
        const int frames = gif_frame_count(spans[s], fps);
        for (int k = 0; k < frames && error == nullptr; ++k) {
            const long start = gif_frame_cs(k, fps);
            // The last frame lasts until the span's end. A 100 cs span at 3 fps starts frames at
            // 0, 33 and 66, which last 33, 33 and 34 cs.
            const long next = k + 1 < frames ? gif_frame_cs(k + 1, fps) : span_cs;
            draw_at_ms(spans[s].from_ms + start * 10);
            export_view_grid(view, false, grid);
            raster_grid(grid, false, image);
            error = gif_movie_add(image, static_cast<int>(next - start));
        }
    }
    // Runs even after a failure; the first error is returned ahead of the close's.
    const char* close_error = gif_movie_close();
    raster_close_font();
    return error != nullptr ? error : close_error;
}

const char* export_cast(const char* path, int fps, picture_view view, colour_mode mode, int columns, int rows) {
    std::FILE* file = open_output(path);
    if (file == nullptr) return finish_output(nullptr, path, true, errno);
    // Every k whose floor(k * 1000 / fps) ms is within the show. With 55000 ms at 30 fps that is
    // 1651 frames, the last at 55000 ms.
    const int frames = static_cast<int>(show_end_ms * fps / 1000) + 1;
    // The last frame's time, written into the header as the duration in seconds.
    const long last_ms = static_cast<long>(frames - 1) * 1000 / fps;
    char title[96];
    std::snprintf(title, sizeof title, "kaxo: the whole show at %d fps, %s, %s, %d x %d", fps,
                  view == picture_view::cells ? "cell view" : view == picture_view::blocks ? "block view" : "wide view",
                  mode == colour_mode::truecolor    ? "24-bit colour"
                  : mode == colour_mode::palette256 ? "256 colours"
                                                    : "16 colours",
                  columns, rows);
    draw_at_ms(0);
    // Built once before the loop so the header gets the placed grid's size.
    build_view_grid(char_plane, attr_plane, view, mode, terminal_charset::utf8, columns, rows, grid);
    bool ok = cast_write_header(file, cast_header{grid.columns, grid.rows, last_ms / 1000.0, title});
    // With the screen forgotten, the first frame is encoded in full and later frames only as
    // changes.
    terminal_screen_forget(screen);
    // Empty, so the title always goes out with the first frame.
    char last_title[fps_title_size] = {};
    for (int k = 0; k < frames && ok; ++k) {
        const long ms = static_cast<long>(k) * 1000 / fps;
        draw_at_ms(ms);
        char* p = frame_bytes;
        if (k == 0) p += std::sprintf(p, "%s", cursor_hidden);
        build_view_grid(char_plane, attr_plane, view, mode, terminal_charset::utf8, columns, rows, grid);
        p += encode_frame(grid, terminal_charset::utf8, screen, p, frame_order::shorter, cast_byte_costs);
        p = put_title(p, fps, last_title);
        // At the end the pen is reset and the cursor shown on the last row, without scrolling the picture.
        if (k + 1 == frames) p += std::sprintf(p, "%s\x1b[%d;1H", cursor_shown, grid.rows);
        // A frame that adds no bytes writes no event. After the first failed write, the loop
        // stops.
        if (p != frame_bytes) ok = cast_write_output(file, ms, frame_bytes, static_cast<std::size_t>(p - frame_bytes));
    }
    // The flush makes any buffered write error show before finish_output decides the file's fate.
    const bool failed = !ok || std::fflush(file) != 0;
    return finish_output(file, path, failed, errno);
}
