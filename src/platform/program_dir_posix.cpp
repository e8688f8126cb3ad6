// Program folder on POSIX: read from the kernel's link to the running executable.
#include "platform/program_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

bool program_dir(char* out, std::size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    const ssize_t length = readlink("/proc/self/exe", out, size - 1);
    if (length <= 0 || static_cast<std::size_t>(length) >= size - 1) {
        out[0] = '\0';
        return false;
    }
    out[length] = '\0';
    char* slash = std::strrchr(out, '/');
    if (slash == nullptr) {
        out[0] = '\0';
        return false;
    }
    // The root folder keeps its one slash.
    slash[slash == out ? 1 : 0] = '\0';
    return true;
}

bool program_join(char* out, std::size_t size, const char* folder, const char* name) {
    if (size == 0) return false;
    const int length = std::snprintf(out, size, "%s%c%s", folder, '/', name);
    if (length <= 0 || static_cast<std::size_t>(length) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
