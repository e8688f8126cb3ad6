// Output files of the exporters: opening, failure messages and clean-up of partial files.
#pragma once
#include <cstdio>

// Opens path for writing in binary mode; nullptr on failure (errno set).
std::FILE* open_output(const char* path);

// Closes file (when not null) and, when failed, removes path if it is a regular file, so a failed
// export never leaves a truncated picture behind (devices such as /dev/full are left alone).
// Returns a one-line message "cannot write PATH: REASON" when failed or the close fails, else nullptr.
const char* finish_output(std::FILE* file, const char* path, bool failed, int error);
