// Output files of the exporters: a temporary file beside the target, renamed into place when complete.
#include "export/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "terminal/quoted_text.h"

namespace {

constexpr std::size_t path_capacity = 4096;
constexpr char temporary_name[] = ".kaxo-frame-XXXXXX";
constexpr mode_t new_file_mode = 0666;
// The signals that end an export early and whose default action ends the program.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the signal handler; armed only while it exists.
char temporary_path[path_capacity + sizeof temporary_name];
volatile sig_atomic_t temporary_armed = 0;
bool handlers_installed = false;

char message[quoted_text_capacity(path_capacity) + 256];

// Removes the temporary file, then lets the signal end the program as it would have (status and core
// dump alike). Only async-signal-safe calls.
extern "C" void on_ending_signal(int signal_number) {
    if (temporary_armed) unlink(temporary_path);
    temporary_armed = 0;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal_number, &fallback, nullptr);
    raise(signal_number);  // pending until the handler returns, since the signal is blocked here
}

// Installs the handler for each ending signal that is not ignored (a program started with a
// signal ignored, as by nohup, keeps it so).
void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    for (const int signal_number : ending_signals) {
        struct sigaction current {};
        if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction handler {};
        handler.sa_handler = on_ending_signal;
        sigemptyset(&handler.sa_mask);
        for (const int other : ending_signals) sigaddset(&handler.sa_mask, other);
        sigaction(signal_number, &handler, nullptr);
    }
}

// Blocks the ending signals, so the temporary file and its record are made and dropped together.
void block_ending_signals(sigset_t& previous) {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : ending_signals) sigaddset(&blocked, signal_number);
    sigprocmask(SIG_BLOCK, &blocked, &previous);
}

void restore_signals(const sigset_t& previous) { sigprocmask(SIG_SETMASK, &previous, nullptr); }

// True when path names something other than a regular file or a symbolic link: written in place.
bool written_in_place(const char* path) {
    struct stat info {};
    return lstat(path, &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode);
}

// Writes "FOLDER/.kaxo-frame-XXXXXX" for path's folder into temporary_path; false when too long.
bool make_template(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const std::size_t folder = slash != nullptr ? static_cast<std::size_t>(slash - path) + 1 : 0;
    if (folder >= path_capacity) return false;
    std::memcpy(temporary_path, path, folder);
    std::memcpy(temporary_path + folder, temporary_name, sizeof temporary_name);
    return true;
}

// Creates the temporary file, armed for the signal handler, with a new file's mode. -1 on failure.
int create_temporary(const char* path) {
    if (!make_template(path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sigset_t previous;
    block_ending_signals(previous);
    const int fd = mkstemp(temporary_path);
    int error = errno;
    if (fd >= 0) {
        const mode_t mask = umask(0);
        umask(mask);
        if (fchmod(fd, new_file_mode & ~mask) == 0) {
            temporary_armed = 1;
        } else {
            error = errno;
            close(fd);
            unlink(temporary_path);
        }
    }
    restore_signals(previous);
    errno = error;
    return temporary_armed ? fd : -1;
}

// Renames the finished temporary file over path (true), or removes it (false, errno kept).
bool settle_temporary(const char* path, bool keep) {
    sigset_t previous;
    block_ending_signals(previous);
    bool placed = keep && rename(temporary_path, path) == 0;
    const int error = errno;
    if (!placed) unlink(temporary_path);
    temporary_armed = 0;
    restore_signals(previous);
    errno = error;
    return placed;
}

}  // namespace

std::FILE* open_output(const char* path) {
    temporary_armed = 0;
    if (std::strlen(path) >= path_capacity) {
        errno = ENAMETOOLONG;
        return nullptr;
    }
    if (written_in_place(path)) return std::fopen(path, "wb");
    install_handlers();
    const int fd = create_temporary(path);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int error = errno;
        close(fd);
        settle_temporary(path, false);
        errno = error;
    }
    return file;
}

const char* finish_output(std::FILE* file, const char* path, bool failed, int error) {
    // On disk before the rename, so the name never points at a file that a crash could leave short.
    if (file != nullptr && !failed && temporary_armed && (std::fflush(file) != 0 || fsync(fileno(file)) != 0)) {
        failed = true;
        error = errno;
    }
    if (file != nullptr && std::fclose(file) != 0 && !failed) {
        failed = true;
        error = errno;
    }
    if (temporary_armed && !settle_temporary(path, !failed) && !failed) {
        failed = true;
        error = errno;
    }
    if (!failed) return nullptr;
    char shown[quoted_text_capacity(path_capacity)];
    quote_for_terminal(path, shown, sizeof shown);
    std::snprintf(message, sizeof message, "cannot write '%s': %s", shown,
                  error != 0 ? std::strerror(error) : "write failed");
    return message;
}
