// Option values that kaxo and kaxo-frame both take: counts, times, views and colour depths. One
// parser and one wording for each, so that both programs accept and refuse the same things.
#pragma once
#include <cstddef>

#include "platform/console.h"
#include "scenes/show_times.h"

// Latest time either program takes, in seconds from the show's start: the show's end.
constexpr double latest_option_time = show_end;

// A whole argument of decimal digits within lowest..highest; no sign, blanks or other bases.
bool parse_count_value(const char* text, int lowest, int highest, int& value);

// A whole argument as seconds within 0..latest_option_time, written as a plain decimal number:
// digits with an optional fraction, then an optional exponent (30, 12.5, 1e1). No sign, blanks,
// hexadecimal form or word such as "inf".
bool parse_seconds_value(const char* text, double& seconds);

// cells, blocks, wide or auto.
bool parse_view_value(const char* text, console_view& view);

// 16, 256 or 24.
bool parse_colours_value(const char* text, console_colours& colours);

// What each value must be, for messages: "a whole number from 1 to 1000" and the like.
constexpr const char* seconds_value_expected = "seconds from 0 to 55 as a plain decimal number";
constexpr const char* view_value_expected = "cells, blocks, wide or auto";
constexpr const char* colours_value_expected = "16, 256 or 24";

// Writes "a whole number from LOWEST to HIGHEST" into out (size bytes), for the message of a count.
void count_value_expected(int lowest, int highest, char* out, std::size_t size);

// The one wording of a refused value in both programs, written into out (size bytes):
// "PROGRAM: bad value 'VALUE' for option 'OPTION' (expected EXPECTED)", or, for a value given
// without an option (kaxo-frame's times), "PROGRAM: bad time 'VALUE' (expected EXPECTED)". The
// value and the option are passed through quote_for_terminal, so the line is safe to print.
void bad_value_message(const char* program, const char* option, const char* value, const char* expected, char* out,
                       std::size_t size);
