// Scenes: the show's effects, each a function of t (seconds since the show started) alone.
#pragma once

void scene_plasma(float t);        // interference-ring backdrop at backdrop depth
void scene_carpet(float t);        // fractal-carpet backdrop at backdrop depth, from 40.29 s
void scene_ball_lattice(float t);  // 27 lit balls, phase 2
void scene_cube_lattice(float t);  // 16 flat-shaded cubes, phase 3
void scene_title(float t);         // rising title; resolves the frame (phase 1)
void scene_figure(float t);        // figure and heart; resolves the frame (phase 2, t < 24.52)
void scene_greetings(float t);     // scrolling greetings; resolves the frame (phase 2, t >= 24.52)
void scene_tenth(float t);         // closing caption after 52 s; resolves the frame (phase 3)
