// Output files of the exporters: written beside the target under a temporary name and renamed into
// place when complete, so an export that fails or is interrupted never leaves a partial file.
#pragma once
#include <cstdio>

// Opens path for writing in binary mode; nullptr on failure (errno set). When path is a regular file,
// a symbolic link or does not exist, the writes go to a new temporary file in path's folder (with the
// mode a new file gets, 0666 less the umask), which finish_output renames over path: a symbolic link
// there is replaced, not followed. Anything else (a device such as /dev/null, a pipe) is written
// directly. Until then SIGINT, SIGTERM and SIGHUP remove the temporary file before ending the
// program as they would have. One output at a time; called by the PNG, GIF and asciicast writers.
std::FILE* open_output(const char* path);

// Closes file (when not null); when not failed, puts the written file in place, else removes the
// temporary file. Returns a one-line message "cannot write 'PATH': REASON" (PATH quoted for the
// terminal) when failed or closing or renaming fails, else nullptr.
const char* finish_output(std::FILE* file, const char* path, bool failed, int error);
