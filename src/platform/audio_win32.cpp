// Audio on Windows: the music file played through the multimedia MCI command strings, all of them
// sent by a player thread of its own, so that a slow open (a huge file, a slow disk) never holds
// up the show or ESC.
#include "platform/audio.h"

#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {
constexpr std::uint32_t interface_version = 0x02040000u;
constexpr const char* open_format = "open \"%s\" type mpegvideo alias kaxo_music";
constexpr const char* time_format_command = "set kaxo_music time format milliseconds";
constexpr const char* play_format = "play kaxo_music from %lu";
constexpr const char* close_command = "close kaxo_music";
constexpr const char* failure_missing = "no such file";
constexpr const char* failure_not_regular = "not a regular file";
constexpr const char* failure_unplayable = "the system's player could not open it";
constexpr const char* failure_no_device = "there is no wave output device";
constexpr double longest_start_seconds = 3600.0;
constexpr auto request_poll = std::chrono::milliseconds(10);
// Longest wait at free for the player thread to close the music; one still opening it is left to
// end with the process.
constexpr auto close_wait = std::chrono::milliseconds(500);
constexpr long no_request = -1;
constexpr long close_request = -2;

char stream_paths[audio_max_paths][audio_path_capacity];
int stream_path_count = 0;
std::uint32_t current_stream = 0;
std::uint32_t last_stream = 0;
bool initialised = false;
bool exit_handler_registered = false;

// Shared with the player thread.
std::atomic<int> lookup_state{static_cast<int>(audio_lookup::no_stream)};
std::atomic<int> found_index{-1};
std::atomic<const char*> failure{nullptr};
std::atomic<long> request{no_request};  // a start position in ms, close_request, or no_request
std::atomic<DWORD> request_tick{0};      // GetTickCount when the start position was asked for
std::atomic<bool> player_busy{false};
bool player_abandoned = false;

bool mci(const char* command) { return mciSendStringA(command, nullptr, 0, nullptr) == 0; }

void set_lookup(audio_lookup state) { lookup_state.store(static_cast<int>(state)); }
audio_lookup get_lookup() { return static_cast<audio_lookup>(lookup_state.load()); }

// The first path that names a file; records why none does.
void look_for_music() {
    for (int i = 0; i < stream_path_count; ++i) {
        const DWORD attributes = GetFileAttributesA(stream_paths[i]);
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            failure.store(failure_missing);
            set_lookup(audio_lookup::missing);
            continue;
        }
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            failure.store(failure_not_regular);
            set_lookup(audio_lookup::not_regular);
            continue;
        }
        failure.store(nullptr);
        found_index.store(i);
        set_lookup(audio_lookup::found);
        return;
    }
}

// Opens the music found with MCI; a quote would end the file name inside the command string.
bool open_music() {
    const char* path = stream_paths[found_index.load()];
    char command[audio_path_capacity + 64];
    const int length = std::snprintf(command, sizeof command, open_format, path);
    if (std::strchr(path, '"') != nullptr || length < 0 || static_cast<std::size_t>(length) >= sizeof command ||
        !mci(command)) {
        failure.store(failure_unplayable);
        return false;
    }
    mci(time_format_command);
    return true;
}

// The player thread: looks for the music and opens it, then plays it from each position asked
// for (without "wait", MCI starts playback and returns at once) until asked to close it.
void run_player() {
    look_for_music();
    const bool opened = get_lookup() == audio_lookup::found && open_music();
    for (;;) {
        const long asked = request.exchange(no_request);
        if (asked == close_request) break;
        if (asked >= 0 && opened) {
            // The music keeps time with the show even when the open took long.
            const unsigned long late = GetTickCount() - request_tick.load();
            char command[64];
            std::snprintf(command, sizeof command, play_format, static_cast<unsigned long>(asked) + late);
            mci(command);
        }
        std::this_thread::sleep_for(request_poll);
    }
    if (opened) mci(close_command);
    player_busy.store(false);
}

// Asks the player thread to close the music and end, waiting at most close_wait.
void stop_player() {
    if (!player_busy.load()) return;
    request.store(close_request);
    const auto deadline = std::chrono::steady_clock::now() + close_wait;
    while (player_busy.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (player_busy.load()) player_abandoned = true;
}
}  // namespace

std::uint32_t audio_version() { return interface_version; }

const char* audio_init_failure() { return initialised ? nullptr : failure_no_device; }

// MCI picks its own device and rate; only the presence of a wave output device is checked.
bool audio_init(int, std::uint32_t) {
    initialised = waveOutGetNumDevs() > 0;
    return initialised;
}

std::uint32_t audio_stream_create_file(const char* const* paths, int count) {
    if (paths == nullptr || count < 1 || count > audio_max_paths) return 0;
    for (int i = 0; i < count; ++i) {
        if (paths[i] == nullptr || std::strlen(paths[i]) >= static_cast<std::size_t>(audio_path_capacity)) {
            return 0;
        }
    }
    stop_player();
    current_stream = 0;
    if (player_abandoned) return 0;
    for (int i = 0; i < count; ++i) std::strcpy(stream_paths[i], paths[i]);
    stream_path_count = count;
    found_index.store(-1);
    failure.store(nullptr);
    request.store(no_request);
    set_lookup(audio_lookup::pending);
    // ESC ends the process with exit(): the music is closed then too, before the process is torn
    // down around the player's threads (wine's player crashes when it is not).
    if (!exit_handler_registered) exit_handler_registered = std::atexit(audio_free) == 0;
    player_busy.store(true);
    try {
        std::thread(run_player).detach();
    } catch (const std::system_error&) {
        player_busy.store(false);
        set_lookup(audio_lookup::no_stream);
        return 0;
    }
    current_stream = ++last_stream;
    if (current_stream == 0) current_stream = ++last_stream;  // 0 means "no stream"
    return current_stream;
}

audio_lookup audio_stream_lookup(std::uint32_t stream, std::uint32_t timeout_ms) {
    if (stream == 0 || stream != current_stream) return audio_lookup::no_stream;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (get_lookup() == audio_lookup::pending && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return get_lookup();
}

const char* audio_stream_path(std::uint32_t stream) {
    const int index = found_index.load();
    return stream != 0 && stream == current_stream && index >= 0 ? stream_paths[index] : nullptr;
}

const char* audio_stream_failure(std::uint32_t stream) {
    return stream != 0 && stream == current_stream ? failure.load() : nullptr;
}

bool audio_stream_busy(std::uint32_t stream) {
    return stream != 0 && stream == current_stream && player_busy.load();
}

bool audio_play(std::uint32_t stream, double from_seconds) {
    if (!initialised || stream == 0 || stream != current_stream || !player_busy.load() ||
        !(from_seconds >= 0.0 && from_seconds <= longest_start_seconds)) {
        return false;
    }
    const audio_lookup look = get_lookup();
    if (look != audio_lookup::pending && look != audio_lookup::found) return false;
    request_tick.store(GetTickCount());
    request.store(static_cast<long>(from_seconds * 1000.0));
    return true;
}

void audio_free() {
    stop_player();
    current_stream = 0;
    set_lookup(audio_lookup::no_stream);
    initialised = false;
}
