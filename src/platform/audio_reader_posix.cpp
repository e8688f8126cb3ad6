// Music reader on POSIX: a detached grandchild process that streams the file into a pipe.
#include "platform/audio_reader.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {
constexpr std::size_t copy_bytes = 65536;
// The reader closes every other descriptor it inherited: it must keep neither the terminal nor
// the sound device open.
constexpr unsigned int first_inherited_fd = 3;

// Writes all of count bytes; false when the pipe is gone.
bool write_all(int fd, const void* data, std::size_t count) {
    const char* bytes = static_cast<const char*>(data);
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
    return true;
}

// Opens path for reading when it is a regular file, without waiting on a FIFO with no writer or a
// device; -1 with error set otherwise.
int open_regular(const char* path, std::int32_t& error) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = reader_not_regular;
        close(fd);
        return -1;
    }
    return fd;
}

// The reader itself, in the forked process: only async-signal-safe calls, then _exit.
[[noreturn]] void run_reader(int out, const char* const* paths, int count) {
    // Default dispositions and nothing held: the show's handlers touch the terminal, and a closed
    // pipe must end the reader.
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        sigaction(signal_number, &default_action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (dup2(out, first_inherited_fd) < 0) _exit(1);
    out = static_cast<int>(first_inherited_fd);
    close_range(first_inherited_fd + 1, ~0u, 0);
    for (int fd = 0; fd < static_cast<int>(first_inherited_fd); ++fd) close(fd);

    audio_reader_header header = {-1, ENOENT};
    int file = -1;
    for (int i = 0; i < count && file < 0; ++i) {
        file = open_regular(paths[i], header.error);
        if (file >= 0) header = {i, 0};
    }
    if (!write_all(out, &header, sizeof header) || file < 0) _exit(0);
    static char buffer[copy_bytes];
    for (;;) {
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || !write_all(out, buffer, static_cast<std::size_t>(got))) break;
    }
    _exit(0);
}
}  // namespace

int audio_reader_start(const char* const* paths, int count) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return -1;
    // Forked twice so that the reader belongs to init at once: nobody has to reap it, and a
    // reader stuck on a disk never holds up the show's exit.
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        if (fork() == 0) run_reader(ends[1], paths, count);
        _exit(0);
    }
    close(ends[1]);
    if (child < 0) {
        close(ends[0]);
        return -1;
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const int flags = fcntl(ends[0], F_GETFL);
    if (flags < 0 || fcntl(ends[0], F_SETFL, flags | O_NONBLOCK) != 0) {
        close(ends[0]);
        return -1;
    }
    return ends[0];
}
