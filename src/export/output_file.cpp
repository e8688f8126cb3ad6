// Output files of the exporters: opening, failure messages and clean-up of partial files.
#include "export/output_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {
char message[4096 + 256];
}

std::FILE* open_output(const char* path) { return std::fopen(path, "wb"); }

const char* finish_output(std::FILE* file, const char* path, bool failed, int error) {
    if (file != nullptr && std::fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) return nullptr;
    struct stat info {};
    if (lstat(path, &info) == 0 && S_ISREG(info.st_mode)) std::remove(path);
    std::snprintf(message, sizeof message, "cannot write %s: %s", path,
                  error != 0 ? std::strerror(error) : "write failed");
    return message;
}
