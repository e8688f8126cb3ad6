// Audio on POSIX: decodes one MP3 file with libmpg123 and plays it on ALSA's default device. The
// file is read by a process of its own (audio_reader.h) and checked and decoded on a playback
// thread, so that neither the show nor its exit ever waits on the file's disk.
#include "platform/audio.h"

#include <alsa/asoundlib.h>
#include <mpg123.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

#include "platform/audio_reader.h"

namespace {

constexpr std::uint32_t interface_version = 0x02040000u;
constexpr unsigned int output_channels = 2;
constexpr unsigned int bytes_per_frame = output_channels * 2;  // interleaved signed 16-bit
constexpr unsigned int output_latency_us = 200000;             // device buffer, about 0.2 s
// The playback thread never waits longer than this at a time on the device or the reader, so a
// stop request is seen within it.
constexpr int wait_slice_ms = 20;
constexpr auto idle_poll = std::chrono::milliseconds(10);
constexpr auto drain_margin = std::chrono::milliseconds(500);  // beyond the buffer time
constexpr int max_empty_reads = 64;  // decoder reads in a row that yield nothing before giving up
// Longest wait for the playback thread to stop: a few wait slices. A thread stuck in a device
// write that does not return is left behind with the device: the process is ending, or the device
// stays in its hands.
constexpr auto stop_wait = std::chrono::milliseconds(3 * wait_slice_ms);
// The decoder gives up after 64 KB of junk once its resync limit is small; the read budget bounds
// the look for the first frame whatever the file holds (16 MB of zeros, a sparse file) and leaves
// room for tags with pictures. While playing, damaged stretches are skipped up to the end.
constexpr long probe_resync_limit = 4096;
constexpr long play_resync_limit = -1;
constexpr long long probe_read_budget = 8 << 20;
constexpr double longest_start_seconds = 3600.0;
// A start later than this after the call is made up by skipping ahead in the music.
constexpr double late_start_tolerance = 0.05;
// The decoder searches for frames one byte at a time: its reads are served from this buffer.
constexpr std::size_t read_buffer_bytes = 65536;

constexpr const char* failure_missing = "no such file";
constexpr const char* failure_not_regular = "not a regular file";
constexpr const char* failure_denied = "permission denied";
constexpr const char* failure_unopened = "the file could not be opened";
constexpr const char* failure_unread = "the file could not be read";
constexpr const char* failure_not_mp3 = "not an MP3 file";
constexpr const char* failure_in_use = "the device is already open or still in use";
constexpr const char* failure_open = "the default device could not be opened";
constexpr const char* failure_setup = "the default device does not take 16-bit stereo";
constexpr std::size_t init_failure_capacity = 256;
char init_failure[init_failure_capacity];

// One decoded chunk, written by the playback thread only.
constexpr std::size_t decode_chunk_bytes = 16384;
unsigned char decode_chunk[decode_chunk_bytes];

// Device. Changed only by the caller's thread while no playback thread runs.
snd_pcm_t* output = nullptr;
unsigned int output_rate = 0;
bool alsa_touched = false;

// The stream: the paths to look in and the reader's pipe. The pipe, the decoder and the read
// buffer belong to the caller's thread while no playback thread runs, else to that thread.
char stream_paths[audio_max_paths][audio_path_capacity];
const char* stream_path_list[audio_max_paths];
int stream_path_count = 0;
std::uint32_t current_stream = 0;
std::uint32_t last_stream = 0;
int reader_fd = -1;
int reader_base = 0;  // the stream path of the reader's first path
bool reader_consumed = false;  // the decoder has read from the pipe: a new play needs a new reader
mpg123_handle* decoder = nullptr;

// What the look came to and what went wrong, shared with the playback thread.
std::atomic<int> lookup_state{static_cast<int>(audio_lookup::no_stream)};
std::atomic<int> found_index{-1};
std::atomic<const char*> failure{nullptr};

std::atomic<bool> stop_requested{false};
std::atomic<bool> player_busy{false};
bool player_abandoned = false;  // a playback thread that did not stop holds the device and decoder
bool exit_handler_registered = false;

// Bytes the decoder may still read before the first frame is found; negative once it has been.
long long probe_budget_left = -1;
// Bytes [read_next, read_end) of read_buffer came from the reader and are not yet taken.
unsigned char read_buffer[read_buffer_bytes];
std::size_t read_next = 0;
std::size_t read_end = 0;

// ALSA reports its errors through this handler; the show prints nothing.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// Holds every signal on the calling thread for its lifetime. Threads started meanwhile (ours, and
// those the audio library starts) inherit the mask, so the process's signal handlers, which
// touch the terminal, run only on the main thread.
class signals_held {
  public:
    signals_held() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &previous_);
    }
    ~signals_held() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;

  private:
    sigset_t previous_;
};

void set_lookup(audio_lookup state) { lookup_state.store(static_cast<int>(state)); }
audio_lookup get_lookup() { return static_cast<audio_lookup>(lookup_state.load()); }

// Waits up to timeout_ms (negative: until a stop request) for the pipe to have data or be closed.
bool pipe_ready(int fd, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (timeout_ms < 0 && stop_requested.load()) return false;
        int slice = wait_slice_ms;
        if (timeout_ms >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            slice = static_cast<int>(std::min<long long>(left.count(), wait_slice_ms));
            if (slice < 0) slice = 0;
        }
        pollfd in = {fd, POLLIN, 0};
        if (poll(&in, 1, slice) > 0) return true;
        if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    }
}

// Takes the reader's header when it has come within timeout_ms (negative: until a stop request)
// and records what the look came to. False while it has not come.
bool take_header(int timeout_ms) {
    if (reader_fd < 0 || !pipe_ready(reader_fd, timeout_ms)) return false;
    audio_reader_header header = {-1, 0};
    // Written in one piece, smaller than a pipe's atomic write: all of it or nothing has come.
    ssize_t got = 0;
    do {
        got = read(reader_fd, &header, sizeof header);
    } while (got < 0 && errno == EINTR);
    if (got < 0 && errno == EAGAIN) return false;
    if (got != static_cast<ssize_t>(sizeof header)) {
        failure.store(failure_unread);
        set_lookup(audio_lookup::unreadable);
    } else if (header.index >= 0 && reader_base + header.index < stream_path_count) {
        found_index.store(reader_base + header.index);
        set_lookup(audio_lookup::found);
    } else if (header.error == reader_not_regular) {
        failure.store(failure_not_regular);
        set_lookup(audio_lookup::not_regular);
    } else if (header.error == ENOENT || header.error == ENOTDIR) {
        failure.store(failure_missing);
        set_lookup(audio_lookup::missing);
    } else {
        failure.store(header.error == EACCES ? failure_denied : failure_unopened);
        set_lookup(audio_lookup::unreadable);
    }
    return true;
}

// The decoder's reads from the reader's pipe, buffered; they end on a stop request, and as at the
// file's end when the look for the first frame runs out of budget.
mpg123_ssize_t buffered_read(int fd, void* buffer, size_t count) {
    if (probe_budget_left >= 0) {
        if (probe_budget_left == 0) return 0;
        if (static_cast<long long>(count) > probe_budget_left) count = static_cast<size_t>(probe_budget_left);
    }
    while (read_next == read_end) {
        if (!pipe_ready(fd, -1)) return -1;
        const ssize_t got = read(fd, read_buffer, read_buffer_bytes);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return got;
        read_next = 0;
        read_end = static_cast<std::size_t>(got);
    }
    const std::size_t taken = std::min(count, read_end - read_next);
    std::memcpy(buffer, read_buffer + read_next, taken);
    read_next += taken;
    if (probe_budget_left >= 0) probe_budget_left -= static_cast<long long>(taken);
    return static_cast<mpg123_ssize_t>(taken);
}

// A pipe does not seek: the decoder then skips forward by reading.
off_t refuse_seek(int, off_t, int) {
    errno = ESPIPE;
    return -1;
}

void delete_decoder() {
    if (decoder == nullptr) return;
    mpg123_close(decoder);
    mpg123_delete(decoder);
    decoder = nullptr;
}

// Opens the decoder on the reader's pipe and looks for the first MPEG audio frame. The decoder
// converts whatever it finds to the device's rate, stereo, signed 16-bit.
bool open_decoder(unsigned int rate) {
    reader_consumed = true;
    mpg123_init();  // needed by older library versions, a no-op in newer ones
    decoder = mpg123_new(nullptr, nullptr);
    if (decoder == nullptr) return false;
    // Quiet, always stereo, tags skipped unread, and damaged stretches skipped up to the end of
    // the file.
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param(decoder, MPG123_RESYNC_LIMIT, probe_resync_limit, 0.0);
    if (mpg123_format_none(decoder) != MPG123_OK ||
        mpg123_format(decoder, static_cast<long>(rate), MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_replace_reader(decoder, buffered_read, refuse_seek) != MPG123_OK ||
        mpg123_open_fd(decoder, reader_fd) != MPG123_OK) {
        return false;
    }
    long found_rate = 0;
    int channels = 0;
    int encoding = 0;
    probe_budget_left = probe_read_budget;
    const int found = mpg123_getformat(decoder, &found_rate, &channels, &encoding);
    probe_budget_left = -1;
    return found == MPG123_OK && mpg123_param(decoder, MPG123_RESYNC_LIMIT, play_resync_limit, 0.0) == MPG123_OK;
}

// Moves the decoder forward to from_seconds plus the time since playback was asked for (the
// music keeps time with the show when its disk was slow to answer), reading what lies before it.
bool skip_to(double from_seconds, unsigned int rate, std::chrono::steady_clock::time_point asked) {
    const double late = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    const double seconds = from_seconds + (late > late_start_tolerance ? late : 0.0);
    if (seconds <= 0.0) return true;
    const off_t target = static_cast<off_t>(seconds * rate);
    return mpg123_seek(decoder, target, SEEK_SET) >= 0;
}

// Writes frames to the device, waiting for room without blocking longer than wait_slice_ms at a
// time so that a stop request is seen promptly. False when stopped or the device has failed.
bool write_frames(snd_pcm_t* device, const unsigned char* data, snd_pcm_uframes_t frames) {
    while (frames > 0) {
        if (stop_requested.load()) return false;
        snd_pcm_sframes_t written = snd_pcm_writei(device, data, frames);
        if (written == -EAGAIN) {
            snd_pcm_wait(device, wait_slice_ms);
            continue;
        }
        if (written < 0) {
            // Underrun or suspend: prepare the device again and go on; anything else ends playback.
            if (snd_pcm_recover(device, static_cast<int>(written), 1) < 0) return false;
            continue;
        }
        data += static_cast<std::size_t>(written) * bytes_per_frame;
        frames -= static_cast<snd_pcm_uframes_t>(written);
    }
    return true;
}

// Lets the device play out what it still holds, giving up on a stop request or after the
// buffer time plus a margin, so that a device that never finishes cannot hold up the free call.
void drain_output(snd_pcm_t* device, unsigned int rate) {
    if (snd_pcm_drain(device) != -EAGAIN) return;
    snd_pcm_uframes_t buffer_frames = 0;
    snd_pcm_uframes_t period_frames = 0;
    snd_pcm_get_params(device, &buffer_frames, &period_frames);
    const auto buffer_time = std::chrono::milliseconds(rate == 0 ? 0 : buffer_frames * 1000u / rate);
    const auto deadline = std::chrono::steady_clock::now() + buffer_time + drain_margin;
    while (!stop_requested.load() && std::chrono::steady_clock::now() < deadline) {
        snd_pcm_avail_update(device);  // lets plugins advance their position and state
        if (snd_pcm_state(device) != SND_PCM_STATE_DRAINING) return;
        std::this_thread::sleep_for(idle_poll);
    }
}

// Decodes from the decoder's position to the end and plays it.
void play_decoded(snd_pcm_t* device, unsigned int rate) {
    int empty_reads = 0;
    for (;;) {
        if (stop_requested.load()) return;
        std::size_t bytes = 0;
        const int result = mpg123_read(decoder, decode_chunk, decode_chunk_bytes, &bytes);
        if (bytes > 0) {
            empty_reads = 0;
            if (!write_frames(device, decode_chunk, bytes / bytes_per_frame)) return;
        } else if (result != MPG123_NEW_FORMAT && ++empty_reads > max_empty_reads) {
            return;
        }
        // Anything but a plain chunk or a format note is the end: the file's end, or data that no
        // longer decodes (what decoded before it has been played).
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            if (!stop_requested.load()) drain_output(device, rate);
            return;
        }
    }
}

// The playback thread: waits for the look, checks the file, then plays it from from_seconds.
void play_stream(snd_pcm_t* device, unsigned int rate, double from_seconds,
                 std::chrono::steady_clock::time_point asked) {
    if (get_lookup() == audio_lookup::pending) take_header(-1);
    if (get_lookup() == audio_lookup::found && !stop_requested.load()) {
        if (!open_decoder(rate)) {
            if (!stop_requested.load()) failure.store(failure_not_mp3);
        } else if (skip_to(from_seconds, rate, asked)) {
            play_decoded(device, rate);
        }
    }
    player_busy.store(false);
}

// Asks the playback thread to stop and waits at most stop_wait. A thread that does not stop in
// time keeps the pipe, the decoder and the device: they are never freed.
void stop_player() {
    if (!player_busy.load()) return;
    stop_requested.store(true);
    const auto deadline = std::chrono::steady_clock::now() + stop_wait;
    while (player_busy.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (player_busy.load()) {
        player_abandoned = true;
        return;
    }
    stop_requested.store(false);
}

// Lets go of the stream's reader and decoder (the reader ends at its next write).
void close_stream() {
    if (!player_abandoned) {
        delete_decoder();
        if (reader_fd >= 0) close(reader_fd);
    }
    decoder = nullptr;
    reader_fd = -1;
    read_next = read_end = 0;
    reader_consumed = false;
}

// Starts a reader for the stream: over all its paths while nothing has been found, else over the
// file found. The playback thread takes its header.
bool start_reader() {
    const int index = found_index.load();
    const bool again = get_lookup() == audio_lookup::found && index >= 0;
    reader_base = again ? index : 0;
    reader_fd = again ? audio_reader_start(stream_path_list + index, 1)
                      : audio_reader_start(stream_path_list, stream_path_count);
    if (reader_fd < 0) return false;
    set_lookup(audio_lookup::pending);
    return true;
}

// Runs at process exit (also after exit(0) on ESC): stops the playback thread without waiting
// long, so that the process can end.
void audio_at_exit() { audio_free(); }

}  // namespace

std::uint32_t audio_version() { return interface_version; }

const char* audio_init_failure() { return init_failure[0] != '\0' ? init_failure : nullptr; }

// Only the default device (-1) is offered; a second call while the device is open fails.
bool audio_init(int device, std::uint32_t frequency) {
    init_failure[0] = '\0';
    if (player_abandoned || device != -1 || output != nullptr || frequency == 0) {
        std::snprintf(init_failure, sizeof init_failure, "%s", failure_in_use);
        return false;
    }
    const signals_held held;  // the device's plugins may start threads of their own
    snd_lib_error_set_handler(quiet_alsa);
    alsa_touched = true;
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy device fails at once instead of holding up the show.
    const int opened = snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (opened < 0) {
        std::snprintf(init_failure, sizeof init_failure, "%s: %s", failure_open, snd_strerror(opened));
        return false;
    }
    const int set = snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, output_channels,
                                       frequency, 1, output_latency_us);
    if (set < 0) {
        std::snprintf(init_failure, sizeof init_failure, "%s: %s", failure_setup, snd_strerror(set));
        snd_pcm_close(pcm);
        return false;
    }
    output = pcm;
    output_rate = frequency;
    return true;
}

std::uint32_t audio_stream_create_file(const char* const* paths, int count) {
    if (paths == nullptr || count < 1 || count > audio_max_paths || player_abandoned) return 0;
    for (int i = 0; i < count; ++i) {
        if (paths[i] == nullptr || std::strlen(paths[i]) >= static_cast<std::size_t>(audio_path_capacity)) {
            return 0;
        }
    }
    stop_player();
    close_stream();
    if (player_abandoned) return 0;
    current_stream = 0;
    for (int i = 0; i < count; ++i) {
        std::strcpy(stream_paths[i], paths[i]);
        stream_path_list[i] = stream_paths[i];
    }
    stream_path_count = count;
    found_index.store(-1);
    failure.store(nullptr);
    set_lookup(audio_lookup::pending);
    if (!start_reader()) {
        set_lookup(audio_lookup::no_stream);
        return 0;
    }
    current_stream = ++last_stream;
    if (current_stream == 0) current_stream = ++last_stream;  // 0 means "no stream"
    return current_stream;
}

audio_lookup audio_stream_lookup(std::uint32_t stream, std::uint32_t timeout_ms) {
    if (stream == 0 || stream != current_stream) return audio_lookup::no_stream;
    if (get_lookup() != audio_lookup::pending) return get_lookup();
    if (!player_busy.load()) {
        take_header(static_cast<int>(std::min<std::uint32_t>(timeout_ms, 1u << 30)));
        return get_lookup();
    }
    // The playback thread owns the pipe: watch what it finds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (get_lookup() == audio_lookup::pending && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return get_lookup();
}

const char* audio_stream_path(std::uint32_t stream) {
    const int index = found_index.load();
    if (stream == 0 || stream != current_stream || index < 0) return nullptr;
    return stream_paths[index];
}

const char* audio_stream_failure(std::uint32_t stream) {
    if (stream == 0 || stream != current_stream) return nullptr;
    return failure.load();
}

bool audio_stream_busy(std::uint32_t stream) {
    return stream != 0 && stream == current_stream && player_busy.load();
}

bool audio_play(std::uint32_t stream, double from_seconds) {
    if (output == nullptr || stream == 0 || stream != current_stream || player_abandoned ||
        !(from_seconds >= 0.0 && from_seconds <= longest_start_seconds)) {
        return false;
    }
    stop_player();
    if (player_abandoned) return false;
    const audio_lookup look = get_lookup();
    if (look != audio_lookup::pending && look != audio_lookup::found) return false;
    if (reader_consumed || reader_fd < 0) {
        close_stream();
        if (!start_reader()) return false;
    }
    snd_pcm_drop(output);
    if (snd_pcm_prepare(output) < 0) return false;
    if (!exit_handler_registered) {
        if (std::atexit(audio_at_exit) != 0) return false;
        exit_handler_registered = true;
    }
    player_busy.store(true);
    try {
        const signals_held held;  // inherited by the playback thread
        // Detached: a thread stuck in a device write must not stop the process from ending.
        std::thread(play_stream, output, output_rate, from_seconds, std::chrono::steady_clock::now()).detach();
    } catch (const std::system_error&) {
        player_busy.store(false);
        return false;
    }
    return true;
}

void audio_free() {
    stop_player();
    close_stream();
    current_stream = 0;
    set_lookup(audio_lookup::no_stream);
    if (player_abandoned) {
        output = nullptr;  // still in the playback thread's hands
        output_rate = 0;
        return;
    }
    if (output != nullptr) {
        // Pending sound is dropped, not played out: the device was opened non-blocking, so
        // closing it waits for nothing.
        snd_pcm_drop(output);
        snd_pcm_close(output);
        output = nullptr;
        output_rate = 0;
    }
    if (alsa_touched) {
        // ALSA keeps its parsed configuration for the whole process; release it with the device.
        snd_config_update_free_global();
        alsa_touched = false;
    }
}
