// GIF movie: an animated GIF in the 16 console colours, written frame by frame with giflib.
#pragma once

#include "export/cell_raster.h"

// Starts a looping GIF at path whose frames are width x height pixels (at most the raster's
// maximum), with the 16 console colours (console order) as its global colour table.
// Returns nullptr or a one-line error. Called by kaxo-frame --gif.
const char* gif_movie_open(const char* path, int width, int height);

// Adds a frame shown for delay_cs hundredths of a second (1..65535). Every pixel of image must be a
// console colour; any other colour is drawn as the nearest one. Only the rectangle that changed since
// the previous frame is stored (the rest stays in place), so a still part of the picture costs nothing.
const char* gif_movie_add(const raster_image& image, int delay_cs);

// Finishes the file. After an error anywhere, removes a partial regular file and returns the error.
const char* gif_movie_close();
