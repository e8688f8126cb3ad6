// A pseudo-terminal session for tests: runs a piece of the program as the foreground job of a new
// terminal, the way a shell would, and shows what it writes in a real terminal emulator.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../terminal/vterm_screen.h"

// How the job's standard input and output are connected.
struct session_options {
    int columns = 80;
    int rows = 50;
    int cell_width = 0, cell_height = 0;  // pixels of one cell the terminal reports; 0 for none
    const char* colorterm = nullptr;  // COLORTERM for the job; unset when null
    const char* locale = "C.UTF-8";   // LC_ALL for the job
    bool stdin_terminal = true;       // else /dev/null
    bool stdout_terminal = true;      // else a pipe the test reads (piped_output)
};

// The job's side: a script gets the session's control channel (wait_go) and report channel (say).
struct job_channel {
    int control = -1;
    int report = -1;
    // Waits for the test to say go.
    void wait_go() const {
        char c;
        while (read(control, &c, 1) < 0) {
        }
    }
    // Sends one line of report.
    void say(const std::string& line) const {
        const std::string text = line + "\n";
        if (write(report, text.data(), text.size()) < 0) _exit(99);
    }
};

class pty_session {
public:
    // Starts script(channel) as the foreground process group of a new terminal. A session leader
    // stands in for the shell: it reports "stopped" when the job stops and "status N" (the raw wait
    // status) when it ends. The job reports "pid N" before the script runs.
    pty_session(const session_options& options, void (*script)(const job_channel&))
        : term(options.rows, options.columns) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(options.columns);
        size.ws_row = static_cast<unsigned short>(options.rows);
        size.ws_xpixel = static_cast<unsigned short>(options.columns * options.cell_width);
        size.ws_ypixel = static_cast<unsigned short>(options.rows * options.cell_height);
        if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) std::abort();
        tcgetattr(slave, &modes_before);
        int control_pipe[2], report_pipe[2], out_pipe[2];
        if (pipe(control_pipe) != 0 || pipe(report_pipe) != 0 || pipe(out_pipe) != 0) std::abort();
        leader = fork();
        if (leader == 0) {
            close(master);
            close(control_pipe[1]);
            close(report_pipe[0]);
            close(out_pipe[0]);
            setsid();
            ioctl(slave, TIOCSCTTY, 0);
            const job_channel channel{control_pipe[0], report_pipe[1]};
            const pid_t job = fork();
            if (job == 0) {
                setpgid(0, 0);
                sigset_t ttou, previous;
                sigemptyset(&ttou);
                sigaddset(&ttou, SIGTTOU);
                sigprocmask(SIG_BLOCK, &ttou, &previous);
                tcsetpgrp(slave, getpid());
                sigprocmask(SIG_SETMASK, &previous, nullptr);
                const rlimit no_core{0, 0};
                setrlimit(RLIMIT_CORE, &no_core);
                const int null_fd = open("/dev/null", O_RDWR);
                dup2(options.stdin_terminal ? slave : null_fd, STDIN_FILENO);
                dup2(options.stdout_terminal ? slave : out_pipe[1], STDOUT_FILENO);
                close(null_fd);
                close(out_pipe[1]);
                setenv("LC_ALL", options.locale, 1);
                if (options.colorterm) {
                    setenv("COLORTERM", options.colorterm, 1);
                } else {
                    unsetenv("COLORTERM");
                }
                channel.say("pid " + std::to_string(getpid()));
                script(channel);
                std::exit(0);
            }
            close(out_pipe[1]);
            setpgid(job, job);
            signal(SIGHUP, SIG_IGN);  // outlives a hang-up, to report how the job ended
            for (;;) {
                int status = 0;
                if (waitpid(job, &status, WUNTRACED) < 0) _exit(1);
                if (WIFSTOPPED(status)) {
                    channel.say("stopped");
                    continue;
                }
                channel.say("status " + std::to_string(status));
                _exit(0);
            }
        }
        close(control_pipe[0]);
        close(report_pipe[1]);
        close(out_pipe[1]);
        control = control_pipe[1];
        report = report_pipe[0];
        piped = out_pipe[0];
        job = std::stoi(next_report().substr(4));
    }

    ~pty_session() {
        if (job > 0) kill(job, SIGKILL);
        if (leader > 0) waitpid(leader, nullptr, 0);
        close(master);
        close(slave);
        close(control);
        close(report);
        close(piped);
    }

    pty_session(const pty_session&) = delete;
    pty_session& operator=(const pty_session&) = delete;

    // Tells the job to go on.
    void go() {
        if (write(control, "g", 1) != 1) std::abort();
    }

    // Writes bytes to the terminal as if typed.
    void type(const std::string& keys) {
        if (write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
    }

    // Types bytes as fast as the job takes them, reading the terminal meanwhile so that the job's
    // own output never blocks it. False when they were not all taken within timeout_ms.
    bool type_all(const std::string& keys, int timeout_ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        const int flags = fcntl(master, F_GETFL);
        fcntl(master, F_SETFL, flags | O_NONBLOCK);
        std::size_t done = 0;
        while (done < keys.size() && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = write(master, keys.data() + done, keys.size() - done);
            if (n > 0) done += static_cast<std::size_t>(n);
            pump(n > 0 ? 0 : 5);
        }
        fcntl(master, F_SETFL, flags);
        return done == keys.size();
    }

    // Bytes typed on the terminal that nobody has read.
    int unread_input() const {
        int count = -1;
        ioctl(slave, FIONREAD, &count);
        return count;
    }

    // Closes the terminal's far side, as when the terminal window is closed.
    void hang_up() {
        close(master);
        master = -1;
    }

    // The next report line, reading the terminal meanwhile; "" after 30 s without one.
    std::string next_report(int timeout_ms = 30000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        for (;;) {
            const std::size_t newline = reports.find('\n');
            if (newline != std::string::npos) {
                const std::string line = reports.substr(0, newline);
                reports.erase(0, newline + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return "";
            if (!pump(static_cast<int>(left)) && reports_closed) return "";
        }
    }

    // Reads whatever the terminal has for ms milliseconds.
    void read_for(int ms) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) pump(5);
    }

    // Reads whatever the terminal has for as long as it keeps coming within quiet_ms.
    void drain(int quiet_ms = 50) {
        while (pump(quiet_ms)) {
        }
    }

    // The raw status of the job when it has ended (reads the leader's last report);
    // -1 when it has not ended within timeout_ms.
    int wait_status(int timeout_ms = 30000) {
        for (;;) {
            const std::string line = next_report(timeout_ms);
            if (line.empty()) return -1;
            if (line.rfind("status ", 0) == 0) {
                drain();
                const int status = std::stoi(line.substr(7));
                waitpid(leader, nullptr, 0);
                leader = -1;
                job = -1;
                return status;
            }
        }
    }

    // Resizes the terminal (the kernel tells the job with SIGWINCH) and the emulator with it.
    void resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
        vterm_set_size(term.vt, rows, columns);
    }

    termios modes_now() const {
        termios now;
        tcgetattr(slave, &now);
        return now;
    }

    emulated_terminal term;
    std::string output;         // everything the job wrote to the terminal
    std::string piped_output;   // everything it wrote to standard output when that was a pipe
    termios modes_before{};
    pid_t job = -1;

private:
    // Waits up to timeout_ms for anything from the terminal, the pipe or the reports; returns
    // whether something came.
    bool pump(int timeout_ms) {
        pollfd fds[3] = {{master, POLLIN, 0}, {report, POLLIN, 0}, {piped, POLLIN, 0}};
        if (poll(fds, 3, timeout_ms) <= 0) return false;
        char buffer[65536];
        bool got = false;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n > 0) {
                const std::string piece(buffer, static_cast<std::size_t>(n));
                output += piece;
                term.feed_stream(piece);
                got = true;
            }
        }
        if (fds[2].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(piped, buffer, sizeof buffer);
            if (n > 0) {
                piped_output.append(buffer, static_cast<std::size_t>(n));
                got = true;
            } else {
                close(piped);
                piped = -1;  // every writer has gone; poll skips it from now on
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t n = read(report, buffer, sizeof buffer);
            if (n > 0) {
                reports.append(buffer, static_cast<std::size_t>(n));
                got = true;
            } else {
                close(report);
                report = -1;
                reports_closed = true;
            }
        }
        return got;
    }

    int master = -1;
    int slave = -1;
    int control = -1;
    int report = -1;
    int piped = -1;
    pid_t leader = -1;
    std::string reports;
    bool reports_closed = false;
};
