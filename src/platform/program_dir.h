// Program folder: where the running executable lives, for finding the files shipped beside it.
#pragma once
#include <cstddef>

// Writes the absolute folder of the running executable (no trailing separator) into out, which
// holds size bytes. False, with out empty, when it cannot be told or does not fit. Called by the
// shell at start-up.
bool program_dir(char* out, std::size_t size);
