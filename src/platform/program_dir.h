// Program folder: where the running executable lives, for finding the files shipped beside it.
#pragma once
#include <cstddef>

// Writes the absolute folder of the running executable (no trailing separator) into out, which
// holds size bytes. False, with out empty, when it cannot be told or does not fit. Called by the
// shell at start-up.
bool program_dir(char* out, std::size_t size);

// Writes folder, the platform's path separator and name into out, which holds size bytes. False,
// with out empty, when it does not fit.
bool program_join(char* out, std::size_t size, const char* folder, const char* name);
