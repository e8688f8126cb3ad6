// Program folder on Windows: the module file name of the running executable.
#include "platform/program_dir.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

bool program_dir(char* out, std::size_t size) {
    if (size == 0) return false;
    out[0] = '\0';
    const DWORD length = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(size));
    // A full buffer means the name was cut short.
    if (length == 0 || length >= size) {
        out[0] = '\0';
        return false;
    }
    char* separator = std::strrchr(out, '\\');
    char* slash = std::strrchr(out, '/');
    if (slash != nullptr && (separator == nullptr || slash > separator)) separator = slash;
    if (separator == nullptr) {
        out[0] = '\0';
        return false;
    }
    *separator = '\0';
    return true;
}

bool program_join(char* out, std::size_t size, const char* folder, const char* name) {
    if (size == 0) return false;
    const int length = std::snprintf(out, size, "%s%c%s", folder, '\\', name);
    if (length <= 0 || static_cast<std::size_t>(length) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}
