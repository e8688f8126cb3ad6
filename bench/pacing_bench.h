// Pacing benchmark: frames drawn for every frame that differs from the one before, in a live-like run.
#pragma once

// Draws the show's real frames on the real clock for a few seconds in each phase, once paced as the
// show is and once back to back without pacing, and prints frames drawn per frame sent (a frame is
// sent when it differs from the previous one; an identical frame sends nothing). json: one JSON
// object and no trailing newline; otherwise a small table. Call after build_colour_cube().
void run_pacing_bench(bool json);
