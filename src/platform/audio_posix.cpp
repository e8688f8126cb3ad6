// Audio on POSIX: decodes one MP3 file with libmpg123 and plays it once on ALSA's default device.
#include "platform/audio.h"
#include "platform/audio_test_seam.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <mpg123.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

constexpr std::uint32_t interface_version = 0x02040000u;
constexpr unsigned int output_channels = 2;
constexpr unsigned int bytes_per_frame = output_channels * 2;  // interleaved signed 16-bit
constexpr unsigned int output_latency_us = 200000;             // device buffer, about 0.2 s
constexpr int write_wait_ms = 50;                              // longest wait for buffer room
constexpr auto idle_poll = std::chrono::milliseconds(10);
constexpr auto drain_margin = std::chrono::milliseconds(500);  // beyond the buffer time
constexpr int max_empty_reads = 64;  // decoder reads in a row that yield nothing before giving up
// Longest wait for the playback thread to stop. A thread stuck in a read or a device write that
// does not return is left behind: the process is ending, or the device stays in its hands.
constexpr auto stop_wait = std::chrono::milliseconds(250);
// Looking for the first frame happens on the caller's thread before the show starts. The decoder
// gives up after 64 KB of junk once its resync limit is small; the read budget bounds the look
// whatever the file holds (16 MB of zeros, a sparse file). Tags are skipped by seeking and don't
// count. While playing, damaged stretches are skipped up to the end of the file.
constexpr long probe_resync_limit = 4096;
constexpr long play_resync_limit = -1;
constexpr long long probe_read_budget = 1 << 20;
// The decoder searches for frames one byte at a time: its reads are served from this buffer.
constexpr std::size_t read_buffer_bytes = 65536;

// One decoded chunk, written by the playback thread only.
constexpr std::size_t decode_chunk_bytes = 16384;
unsigned char decode_chunk[decode_chunk_bytes];

// Device and stream. Changed only by the caller's thread while no playback thread runs.
snd_pcm_t* output = nullptr;
unsigned int output_rate = 0;
bool alsa_touched = false;
mpg123_handle* decoder = nullptr;
int music_fd = -1;
std::uint32_t current_stream = 0;
std::uint32_t last_stream = 0;

std::thread player;
std::atomic<bool> stop_requested{false};
std::atomic<bool> player_busy{false};
bool player_abandoned = false;  // a playback thread that did not stop holds the device and decoder
bool exit_handler_registered = false;

// Bytes the decoder may still read before the first frame is found; negative once it has been.
// Used by the caller's thread only: the playback thread starts after the look.
long long probe_budget_left = -1;
// The music file's read buffer: bytes [read_next, read_end) are read from the file and not yet
// taken. Used by one thread at a time: the caller's for the look, then the playback thread's.
unsigned char read_buffer[read_buffer_bytes];
std::size_t read_next = 0;
std::size_t read_end = 0;

std::uint32_t seam_version = 0;
bool seam_fail_init = false;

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

// Writes frames to the device, waiting for room without blocking longer than write_wait_ms at a
// time so that a stop request is seen promptly. False when stopped or the device has failed.
bool write_frames(snd_pcm_t* device, const unsigned char* data, snd_pcm_uframes_t frames) {
    while (frames > 0) {
        if (stop_requested.load()) return false;
        snd_pcm_sframes_t written = snd_pcm_writei(device, data, frames);
        if (written == -EAGAIN) {
            snd_pcm_wait(device, write_wait_ms);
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
    const auto buffer_time =
        std::chrono::milliseconds(rate == 0 ? 0 : buffer_frames * 1000u / rate);
    const auto deadline = std::chrono::steady_clock::now() + buffer_time + drain_margin;
    while (!stop_requested.load() && std::chrono::steady_clock::now() < deadline) {
        snd_pcm_avail_update(device);  // lets plugins advance their position and state
        if (snd_pcm_state(device) != SND_PCM_STATE_DRAINING) return;
        std::this_thread::sleep_for(idle_poll);
    }
}

// The playback thread: decodes the stream from its current position to its end, once. It works
// only on the handles it was given, which stay its own if it has to be left behind.
void play_stream(mpg123_handle* stream_decoder, snd_pcm_t* device, unsigned int rate) {
    int empty_reads = 0;
    for (;;) {
        if (stop_requested.load()) break;
        std::size_t bytes = 0;
        const int result = mpg123_read(stream_decoder, decode_chunk, decode_chunk_bytes, &bytes);
        if (bytes > 0) {
            empty_reads = 0;
            if (!write_frames(device, decode_chunk, bytes / bytes_per_frame)) break;
        } else if (result != MPG123_NEW_FORMAT && ++empty_reads > max_empty_reads) {
            break;
        }
        // Anything but a plain chunk or a format note is the end: the file's end, or data that no
        // longer decodes (what decoded before it has been played).
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            if (!stop_requested.load()) drain_output(device, rate);
            break;
        }
    }
    player_busy.store(false);
}

// Stops and joins the playback thread, if there is one, waiting at most stop_wait. A thread that
// does not stop in time is detached and keeps the decoder and the device: they are never freed.
void stop_player() {
    if (!player.joinable()) return;
    stop_requested.store(true);
    const auto deadline = std::chrono::steady_clock::now() + stop_wait;
    while (player_busy.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (player_busy.load()) {
        player.detach();
        player_abandoned = true;
        return;
    }
    player.join();
    stop_requested.store(false);
}

void close_stream() {
    if (decoder == nullptr) return;
    if (!player_abandoned) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
        close(music_fd);
    }
    decoder = nullptr;
    music_fd = -1;
    current_stream = 0;
}

// The decoder's reads, buffered, and cut off when the look for the first frame runs out of budget.
mpg123_ssize_t buffered_read(int fd, void* buffer, size_t count) {
    if (probe_budget_left >= 0) {
        if (probe_budget_left == 0) return 0;  // the look ends as at the end of the file
        if (static_cast<long long>(count) > probe_budget_left) count = static_cast<size_t>(probe_budget_left);
    }
    if (read_next == read_end) {
        ssize_t got = 0;
        do {
            got = read(fd, read_buffer, read_buffer_bytes);
        } while (got < 0 && errno == EINTR);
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

// Seeks within the file as the decoder sees it, which is behind the file's own position by the
// buffered bytes not yet taken.
off_t buffered_seek(int fd, off_t offset, int whence) {
    if (whence == SEEK_CUR) offset -= static_cast<off_t>(read_end - read_next);
    read_next = read_end = 0;
    return lseek(fd, offset, whence);
}

// Opens path for reading only when it is a regular file, without waiting on it (a FIFO with no
// writer, a device). -1 otherwise.
int open_regular_file(const char* path) {
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat info;
    const int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Runs at process exit (also after exit(0) on ESC): a std::thread still joinable at exit would
// abort the process.
void audio_at_exit() { audio_free(); }

}  // namespace

std::uint32_t audio_version() { return seam_version != 0 ? seam_version : interface_version; }

// Only the default device (-1) is offered; a second call while the device is open fails.
bool audio_init(int device, std::uint32_t frequency) {
    if (seam_fail_init || player_abandoned || device != -1 || output != nullptr || frequency == 0) {
        return false;
    }
    const signals_held held;  // the device's plugins may start threads of their own
    snd_lib_error_set_handler(quiet_alsa);
    alsa_touched = true;
    snd_pcm_t* pcm = nullptr;
    // Non-blocking open: a busy device fails at once instead of holding up the show.
    if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return false;
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, output_channels,
                           frequency, 1, output_latency_us) < 0) {
        snd_pcm_close(pcm);
        return false;
    }
    output = pcm;
    output_rate = frequency;
    return true;
}

// Opens and checks the file: it must hold at least one MPEG audio frame header. The decoder
// converts whatever it finds to the device's rate, stereo, signed 16-bit.
std::uint32_t audio_stream_create_file(const char* path) {
    if (output == nullptr || path == nullptr) return 0;
    stop_player();
    close_stream();
    if (player_abandoned) return 0;
    const int fd = open_regular_file(path);
    if (fd < 0) return 0;
    read_next = read_end = 0;
    mpg123_init();  // needed by older library versions, a no-op in newer ones
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (handle == nullptr) {
        close(fd);
        return 0;
    }
    // Quiet, always stereo, tags skipped unread, and damaged stretches skipped up to the end of
    // the file.
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO | MPG123_SKIP_ID3V2, 0.0);
    mpg123_param(handle, MPG123_RESYNC_LIMIT, probe_resync_limit, 0.0);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_format_none(handle) != MPG123_OK ||
        mpg123_format(handle, static_cast<long>(output_rate), MPG123_STEREO,
                      MPG123_ENC_SIGNED_16) != MPG123_OK ||
        mpg123_replace_reader(handle, buffered_read, buffered_seek) != MPG123_OK ||
        mpg123_open_fd(handle, fd) != MPG123_OK) {
        mpg123_delete(handle);
        close(fd);
        return 0;
    }
    probe_budget_left = probe_read_budget;
    const int found = mpg123_getformat(handle, &rate, &channels, &encoding);
    probe_budget_left = -1;
    if (found != MPG123_OK ||
        mpg123_param(handle, MPG123_RESYNC_LIMIT, play_resync_limit, 0.0) != MPG123_OK) {
        mpg123_close(handle);
        mpg123_delete(handle);
        close(fd);
        return 0;
    }
    decoder = handle;
    music_fd = fd;
    current_stream = ++last_stream;
    if (current_stream == 0) current_stream = ++last_stream;  // 0 means "no stream"
    return current_stream;
}

// Playing a stream that already plays changes nothing unless restart is set; a stream that has
// played to its end, or restart, starts again from the beginning.
bool audio_play(std::uint32_t stream, bool restart) {
    if (output == nullptr || decoder == nullptr || stream == 0 || stream != current_stream ||
        player_abandoned) {
        return false;
    }
    if (player_busy.load() && !restart) return true;
    stop_player();
    if (mpg123_tell(decoder) != 0 && mpg123_seek(decoder, 0, SEEK_SET) < 0) return false;
    snd_pcm_drop(output);
    if (snd_pcm_prepare(output) < 0) return false;
    if (!exit_handler_registered) {
        if (std::atexit(audio_at_exit) != 0) return false;
        exit_handler_registered = true;
    }
    player_busy.store(true);
    try {
        const signals_held held;  // inherited by the playback thread
        player = std::thread(play_stream, decoder, output, output_rate);
    } catch (const std::system_error&) {
        player_busy.store(false);
        return false;
    }
    return true;
}

void audio_free() {
    stop_player();
    close_stream();
    if (player_abandoned) {
        output = nullptr;  // still in the playback thread's hands
        output_rate = 0;
        return;
    }
    if (output != nullptr) {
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

void audio_seam_set_version(std::uint32_t version) { seam_version = version; }

void audio_seam_fail_init(bool fail) { seam_fail_init = fail; }

bool audio_seam_wait_idle(std::uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (player_busy.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(idle_poll);
    }
    return true;
}
