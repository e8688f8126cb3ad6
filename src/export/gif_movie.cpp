// GIF movie: frames of console colours as a looping GIF with giflib, storing only what changed.
#include "export/gif_movie.h"

#include <gif_lib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/output_file.h"
#include "terminal/quoted_text.h"
#include "terminal/terminal_text.h"
#include "terminal/view_mix.h"

namespace {

// State shared by open, add and close; once movie_error is set, every later add and the close
// return it.
GifFileType* gif = nullptr;
std::FILE* movie_file = nullptr;
char movie_path[4096];
int movie_width = 0;
int movie_height = 0;
int frames_added = 0;
const char* movie_error = nullptr;
char error_text[quoted_text_capacity(sizeof movie_path) + 256];

// Palette indices of the frame being added and of the picture the viewer shows so far.
GifPixelType indices[raster_max_width * raster_max_height];
// Pixels a viewer has on screen after the frames added so far; each new frame is compared against
// it.
GifPixelType shown[raster_max_width * raster_max_height];

// Maps pixels to the nearest console colour, looking up only when a pixel differs from the one
// before, so a run of one colour costs a single lookup.
void to_indices(const raster_image& image) {
    const std::size_t count = static_cast<std::size_t>(movie_width) * movie_height;
    std::uint8_t last[3] = {console_rgb[0][0], console_rgb[0][1], console_rgb[0][2]};
    int last_index = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* p = image.rgb + i * 3;
        if (std::memcmp(p, last, 3) != 0) {
            std::memcpy(last, p, 3);
            last_index = nearest_classic({p[0], p[1], p[2]});
        }
        indices[i] = static_cast<GifPixelType>(last_index);
    }
}

// giflib's output function: appends to movie_file; a short count makes giflib report a write error.
int write_bytes(GifFileType*, const GifByteType* bytes, int count) {
    return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(count), movie_file));
}

// Records the error with the quoted path and giflib's message; always returns false.
bool fail_with(const char* what, int gif_error) {
    static char shown[quoted_text_capacity(sizeof movie_path)];
    quote_for_terminal(movie_path, shown, sizeof shown);
    std::snprintf(error_text, sizeof error_text, "%s '%s': %s", what, shown, GifErrorString(gif_error));
    movie_error = error_text;
    return false;
}

bool put_loop_extension() {
    // NETSCAPE2.0 application extension; its sub-block is id 1 then a little-endian loop count of
    // 0, meaning repeat forever.
    static const GifByteType application[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType forever[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof application, application) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, sizeof forever, forever) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif) == GIF_ERROR) {
        return fail_with("cannot write", gif->Error);
    }
    return true;
}

// The smallest rectangle holding every pixel that differs from what is shown; false when none does.
bool changed_rectangle(int& left, int& top, int& right, int& bottom) {
    left = movie_width;
    top = movie_height;
    right = -1;
    bottom = -1;
    for (int y = 0; y < movie_height; ++y) {
        const GifPixelType* now = indices + static_cast<std::size_t>(y) * movie_width;
        const GifPixelType* before = shown + static_cast<std::size_t>(y) * movie_width;
        if (std::memcmp(now, before, static_cast<std::size_t>(movie_width)) == 0) continue;
        if (top == movie_height) top = y;
        bottom = y;
        for (int x = 0; x < movie_width; ++x) {
            if (now[x] == before[x]) continue;
            if (x < left) left = x;
            if (x > right) right = x;
        }
    }
    return right >= 0;
}

}  // namespace

// Checks the size before opening, so a bad size creates no file; the path is kept for error
// messages and for close.
const char* gif_movie_open(const char* path, int width, int height) {
    movie_error = nullptr;
    frames_added = 0;
    std::snprintf(movie_path, sizeof movie_path, "%s", path);
    if (width < 1 || height < 1 || width > raster_max_width || height > raster_max_height) {
        return "picture size out of range";
    }
    movie_width = width;
    movie_height = height;
    movie_file = open_output(path);
    if (movie_file == nullptr) return finish_output(nullptr, path, true, errno);
    int error = 0;
    gif = EGifOpen(nullptr, write_bytes, &error);
    if (gif == nullptr) {
        // finish_output with failed set closes the file and removes any temporary file.
        const char* message = finish_output(movie_file, path, true, ENOMEM);
        movie_file = nullptr;
        return message;
    }
    GifColorType colours[16];
    for (int c = 0; c < 16; ++c) {
        colours[c] = GifColorType{console_rgb[c][0], console_rgb[c][1], console_rgb[c][2]};
    }
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // Selects GIF89a, which the graphics control and application extensions need.
    EGifSetGifVersion(gif, true);
    // Global map of 16 colours at 4 bits of colour resolution, background index 0; a failed map
    // allocation also ends in an error.
    const bool ok = map != nullptr && EGifPutScreenDesc(gif, width, height, 4, 0, map) != GIF_ERROR;
    GifFreeMapObject(map);
    if (!ok) fail_with("cannot write", gif->Error);
    if (ok) put_loop_extension();
    return movie_error;
}

const char* gif_movie_add(const raster_image& image, int delay_cs) {
    if (gif == nullptr || movie_error != nullptr) return movie_error;
    if (image.width != movie_width || image.height != movie_height) return movie_error = "frame size differs";
    to_indices(image);
    // The first frame always covers the whole picture, since nothing is shown yet.
    int left = 0, top = 0, right = movie_width - 1, bottom = movie_height - 1;
    if (frames_added > 0 && !changed_rectangle(left, top, right, bottom)) {
        // Nothing changed: a one-pixel frame that repeats what is shown carries the delay.
        left = right = top = bottom = 0;
    }
    GraphicsControlBlock control{};
    // Leaving each frame in place is what lets later frames store only their changed rectangle.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    // Delay in hundredths of a second.
    control.DelayTime = delay_cs;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, sizeof extension, extension) == GIF_ERROR) {
        fail_with("cannot write", gif->Error);
        return movie_error;
    }
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // Not interlaced and no local colour map, so the global console colours apply.
    if (EGifPutImageDesc(gif, left, top, width, height, false, nullptr) == GIF_ERROR) {
        fail_with("cannot write", gif->Error);
        return movie_error;
    }
    for (int y = top; y <= bottom; ++y) {
        // Each line starts at column left of a full-width row of indices.
        GifPixelType* line = indices + static_cast<std::size_t>(y) * movie_width + left;
        if (EGifPutLine(gif, line, width) == GIF_ERROR) {
            fail_with("cannot write", gif->Error);
            return movie_error;
        }
    }
    // Updated only after the whole frame is written; GifPixelType is one byte, so the byte count
    // equals the pixel count.
    std::memcpy(shown, indices, static_cast<std::size_t>(movie_width) * movie_height);
    ++frames_added;
    return nullptr;
}

const char* gif_movie_close() {
    // With no GIF open (never opened, or open failed early), only the stored error, if any, is
    // returned.
    if (gif == nullptr) return movie_error;
    int error = 0;
    // Cleared so that finish_output does not report a stale errno.
    errno = 0;
    const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;  // writes the trailer, frees gif
    gif = nullptr;
    // Any earlier error also counts, so finish_output removes the partial file instead of renaming
    // it into place.
    const bool failed = movie_error != nullptr || !closed || std::fflush(movie_file) != 0;
    const char* message = finish_output(movie_file, movie_path, failed, errno);
    movie_file = nullptr;
    return movie_error != nullptr ? movie_error : message;
}
