// PNG file: an RGB raster image through libpng, with no time stamp so that equal images give equal files.
#include "export/png_file.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>

#include "export/output_file.h"

namespace {

png_bytep row_pointers[raster_max_height];

// libpng's errors end in a longjmp back to write_png_file, which reports them; warnings are not shown.
void on_png_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_png_warning(png_structp, png_const_charp) {}

}  // namespace

const char* write_png_file(const char* path, const raster_image& image) {
    std::FILE* file = open_output(path);
    if (file == nullptr) return finish_output(nullptr, path, true, errno);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_png_error, on_png_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return finish_output(file, path, true, ENOMEM);
    }
    errno = 0;
    if (setjmp(png_jmpbuf(png))) {
        const int error = errno;
        png_destroy_write_struct(&png, &info);
        return finish_output(file, path, true, error);
    }
    png_init_io(png, file);
    png_set_compression_level(png, 9);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    for (int y = 0; y < image.height; ++y) {
        row_pointers[y] = const_cast<png_bytep>(image.rgb + static_cast<std::size_t>(y) * image.width * 3);
    }
    png_set_rows(png, info, row_pointers);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    // libpng's default writer does not flush; a full device shows only here.
    const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
    const int error = errno;
    png_destroy_write_struct(&png, &info);
    return finish_output(file, path, failed, error);
}
