// Option values that kaxo and kaxo-frame both take: counts, times, views and colour depths.
#include "shell/option_values.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "terminal/quoted_text.h"

namespace {
// Longest value and option name shown in full in a message; longer ones are cut.
constexpr std::size_t shown_value_bytes = 256;
constexpr std::size_t shown_option_bytes = 64;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Digits with an optional fraction, then an optional exponent; nothing else.
bool plain_decimal(const char* text) {
    const char* p = text;
    // digits counts the digits on both sides of the point, so ".5" and "5." pass while "." alone
    // fails.
    int digits = 0;
    while (is_digit(*p)) ++p, ++digits;
    if (*p == '.') {
        ++p;
        while (is_digit(*p)) ++p, ++digits;
    }
    if (digits == 0) return false;
    // An exponent needs at least one digit after its optional sign: "1e" and "1e+" fail, "12.5e-1"
    // passes.
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-') ++p;
        if (!is_digit(*p)) return false;
        while (is_digit(*p)) ++p;
    }
    return *p == '\0';
}
}  // namespace

bool parse_count_value(const char* text, int lowest, int highest, int& value) {
    // Only digits, and at least one of them: a sign, a blank or "0x" fails here.
    if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) return false;
    // Nine digits at most keeps the number below 1e9, inside int, before the range check; "007"
    // gives 7, but ten digits fail even when they are leading zeros.
    if (std::strlen(text) > 9) return false;
    const long parsed = std::strtol(text, nullptr, 10);
    if (parsed < lowest || parsed > highest) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool parse_seconds_value(const char* text, double& seconds) {
    // plain_decimal runs first so that strtod never sees a sign, blanks, hexadecimal form or a
    // word, all of which strtod would otherwise take.
    if (!plain_decimal(text)) return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // ERANGE refuses an exponent too large to hold, such as "1e999".
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return false;
    if (value < 0.0 || value > latest_option_time) return false;
    seconds = value;
    return true;
}

bool parse_view_value(const char* text, console_view& view) {
    if (std::strcmp(text, "cells") == 0) view = console_view::cells;
    else if (std::strcmp(text, "blocks") == 0) view = console_view::blocks;
    else if (std::strcmp(text, "wide") == 0) view = console_view::wide;
    else if (std::strcmp(text, "auto") == 0) view = console_view::automatic;
    else return false;
    return true;
}

bool parse_colours_value(const char* text, console_colours& colours) {
    if (std::strcmp(text, "16") == 0) colours = console_colours::sixteen;
    else if (std::strcmp(text, "256") == 0) colours = console_colours::palette256;
    else if (std::strcmp(text, "24") == 0) colours = console_colours::truecolor;
    else return false;
    return true;
}

void count_value_expected(int lowest, int highest, char* out, std::size_t size) {
    std::snprintf(out, size, "a whole number from %d to %d", lowest, highest);
}

void bad_value_message(const char* program, const char* option, const char* value, const char* expected, char* out,
                       std::size_t size) {
    // Each piece is cut to its shown_ limit and quoted for the terminal before it goes into the
    // line.
    char shown_value[quoted_text_capacity(shown_value_bytes)];
    char shown_option[quoted_text_capacity(shown_option_bytes)];
    quote_for_terminal(value, shown_value, sizeof shown_value);
    // Without an option name the value is a time given on its own, so the line reads "bad time".
    if (option == nullptr) {
        std::snprintf(out, size, "%s: bad time '%s' (expected %s)", program, shown_value, expected);
        return;
    }
    quote_for_terminal(option, shown_option, sizeof shown_option);
    std::snprintf(out, size, "%s: bad value '%s' for option '%s' (expected %s)", program, shown_value, shown_option,
                  expected);
}
