// Show times: when each part of the show begins, in seconds from its start; the picture and the
// soundtrack both follow these.
#pragma once

constexpr double show_figure_start = 13.0;     // the title gives way to the balls and the figure
constexpr double show_heart_after = 21.02;     // the heart shows over the figure strictly after this
constexpr double show_greetings_start = 24.52; // the greetings replace the figure
constexpr double show_cubes_start = 35.0;      // the cubes replace the balls
constexpr double show_carpet_start = 40.29;    // the carpet replaces the plasma
constexpr double show_closing_after = 52.0;    // the closing caption shows strictly after this
constexpr double show_end = 55.0;              // the first frame at or past this ends the show
