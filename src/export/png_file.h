// PNG file: writes an RGB raster image with libpng.
#pragma once

#include "export/cell_raster.h"

// Writes image to path as an 8-bit RGB PNG with no time stamp, so equal images give equal files.
// Returns nullptr, or a one-line error (the file is then removed if it is a regular file).
// Called by kaxo-frame --png.
const char* write_png_file(const char* path, const raster_image& image);
