// Audio layer against real ALSA and libmpg123: ALSA's default device is routed by a configuration
// of the test's own to a raw file, a null sink or a card that does not exist.
#include "platform/audio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::uint32_t create_stream(const std::string& music) {
    const char* paths[] = {music.c_str()};
    return audio_stream_create_file(paths, 1);
}

// Waits until the stream's playback has ended; false on timeout.
bool wait_idle(std::uint32_t stream, std::uint32_t timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (audio_stream_busy(stream)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

constexpr char shipped_music[] = KAXO_SOURCE_DIR "/kaxo.mp3";
constexpr std::uint32_t sample_rate = 44100;
constexpr double frame_bytes = 4.0;  // stereo, signed 16-bit
constexpr double show_seconds = 55.0;
constexpr std::uint32_t play_timeout_ms = 120000;  // unpaced playback takes about a second

// What the raw output file holds, as levels of the interleaved samples.
struct Levels {
    double seconds = 0.0;
    int peak = 0;                        // largest |sample|
    double rms_dbfs = -999;              // over the whole file, relative to 32768
    double quietest_second_dbfs = -999;  // RMS of the quietest whole second
};

double to_dbfs(double sum_squares, std::size_t count) {
    if (count == 0 || sum_squares <= 0.0) return -999.0;
    return 20.0 * std::log10(std::sqrt(sum_squares / static_cast<double>(count)) / 32768.0);
}

Levels measure(const std::vector<char>& raw) {
    Levels levels;
    levels.seconds = static_cast<double>(raw.size()) / frame_bytes / sample_rate;
    const std::size_t count = raw.size() / 2;
    const std::size_t per_second = sample_rate * 2;
    double total = 0.0;
    double window = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t s;
        std::memcpy(&s, raw.data() + i * 2, 2);
        const int magnitude = s < 0 ? -static_cast<int>(s) : s;
        if (magnitude > levels.peak) levels.peak = magnitude;
        total += static_cast<double>(s) * s;
        window += static_cast<double>(s) * s;
        if ((i + 1) % per_second == 0) {
            const double db = to_dbfs(window, per_second);
            if (i + 1 == per_second || db < levels.quietest_second_dbfs)
                levels.quietest_second_dbfs = db;
            window = 0.0;
        }
    }
    levels.rms_dbfs = to_dbfs(total, count);
    return levels;
}

std::vector<char> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Redirects standard error into a file for its lifetime; text() says what reached it.
class StderrCapture {
  public:
    explicit StderrCapture(const std::string& path) : path_(path) {
        std::fflush(stderr);
        saved_ = dup(2);
        std::FILE* file = std::fopen(path.c_str(), "w");
        dup2(fileno(file), 2);
        std::fclose(file);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        restore();
        const std::vector<char> bytes = read_bytes(path_);
        return std::string(bytes.begin(), bytes.end());
    }

  private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_ = -1;
};

class AudioTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char name[] = "/tmp/kaxo-audio-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        const char* old = std::getenv("ALSA_CONFIG_PATH");
        had_config_ = old != nullptr;
        if (had_config_) old_config_ = old;
    }

    void TearDown() override {
        audio_free();
        if (had_config_) {
            setenv("ALSA_CONFIG_PATH", old_config_.c_str(), 1);
        } else {
            unsetenv("ALSA_CONFIG_PATH");
        }
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    std::string path(const char* name) const { return dir_ + "/" + name; }
    std::string dir_path() const { return dir_; }

    // Makes ALSA read only this configuration; it is read afresh after each audio_free.
    void route_default(const std::string& pcm_default) {
        const std::string conf = path("asound.conf");
        std::ofstream(conf) << "pcm.!default " << pcm_default << "\n";
        setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
    }
    // Everything played lands, raw, in raw_path(); the null sink takes it as fast as it comes.
    void route_to_file() {
        route_default("{ type file slave.pcm { type null } format \"raw\" file \"" + raw_path() +
                      "\" }");
    }
    void route_to_null() { route_default("{ type null }"); }
    std::string raw_path() const { return path("played.raw"); }

    // Plays one file through the layer, from from_seconds, into raw_path() and returns what was
    // played.
    std::vector<char> play_to_file(const std::string& music, double from_seconds = 0.0) {
        route_to_file();
        StderrCapture capture(path("stderr.txt"));
        EXPECT_TRUE(audio_init(-1, sample_rate));
        const std::uint32_t stream = create_stream(music);
        EXPECT_NE(stream, 0u);
        EXPECT_TRUE(audio_play(stream, from_seconds));
        EXPECT_TRUE(wait_idle(stream, play_timeout_ms));
        EXPECT_EQ(audio_stream_failure(stream), nullptr);
        audio_free();
        EXPECT_EQ(capture.text(), "");
        return read_bytes(raw_path());
    }

    std::vector<char> shipped_bytes() {
        std::vector<char> bytes = read_bytes(shipped_music);
        EXPECT_FALSE(bytes.empty()) << "the show's music is missing: " << shipped_music;
        return bytes;
    }

  private:
    std::string dir_;
    bool had_config_ = false;
    std::string old_config_;
};

TEST_F(AudioTest, ShippedMusicPlaysWholeAtAHealthyLevel) {
    ASSERT_TRUE(fs::exists(shipped_music)) << "the show's music is missing: " << shipped_music;
    const Levels levels = measure(play_to_file(shipped_music));
    EXPECT_NEAR(levels.seconds, show_seconds, 0.1);
    EXPECT_LT(levels.peak, 32767) << "clips";
    EXPECT_GE(levels.rms_dbfs, -24.0);
    EXPECT_LE(levels.rms_dbfs, -12.0);
    EXPECT_GT(levels.quietest_second_dbfs, -60.0) << "a whole second of near silence";
}

// Damaged copies of the shipped music play what still decodes, to the end, without hanging.
TEST_F(AudioTest, DamagedMusicPlaysWhatDecodes) {
    const std::vector<char> whole = shipped_bytes();
    ASSERT_GT(whole.size(), 100000u);
    struct Damage {
        const char* name;
        std::size_t keep;      // bytes kept from the start
        std::size_t spoil_at;  // first byte overwritten, when spoil_bytes > 0
        std::size_t spoil_bytes;
        int fill;  // byte value written, or -1 for pseudo-random bytes
        double min_seconds, max_seconds;
    };
    const std::size_t n = whole.size();
    const Damage cases[] = {
        {"cut mid-frame at 40 %", n * 2 / 5 + 7, 0, 0, -1, 0.38 * show_seconds,
         0.42 * show_seconds},
        {"only the first 3000 bytes", 3000, 0, 0, -1, 0.0, 0.5},
        {"8 KiB of noise in the middle", n, n / 2, 8192, -1, show_seconds - 2.0,
         show_seconds + 0.1},
        {"8 KiB of zeros in the middle", n, n / 2, 8192, 0x00, show_seconds - 2.0,
         show_seconds + 0.1},
        {"sync-like bytes in the middle", n, n / 2, 8192, 0xff, show_seconds - 2.0,
         show_seconds + 0.1},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.name);
        std::vector<char> bytes(whole.begin(), whole.begin() + static_cast<long>(damage.keep));
        std::uint32_t noise = 12345;
        for (std::size_t i = 0; i < damage.spoil_bytes; ++i) {
            noise = noise * 1103515245u + 12345u;
            bytes[damage.spoil_at + i] =
                static_cast<char>(damage.fill >= 0 ? damage.fill : static_cast<int>(noise >> 24));
        }
        const std::string music = path("damaged.mp3");
        write_bytes(music, bytes);
        std::remove(raw_path().c_str());
        const Levels levels = measure(play_to_file(music));
        EXPECT_GE(levels.seconds, damage.min_seconds);
        EXPECT_LE(levels.seconds, damage.max_seconds);
    }
}

// Playing from a time gives the rest of the music, sample for sample as played from the start.
TEST_F(AudioTest, PlayingFromATimeGivesTheRestOfTheMusic) {
    ASSERT_TRUE(fs::exists(shipped_music)) << "the show's music is missing: " << shipped_music;
    const std::vector<char> whole = play_to_file(shipped_music);
    std::remove(raw_path().c_str());
    const std::vector<char> rest = play_to_file(shipped_music, 50.0);
    const std::size_t skipped = static_cast<std::size_t>(50.0 * sample_rate * frame_bytes);
    ASSERT_GT(whole.size(), skipped);
    ASSERT_EQ(rest.size(), whole.size() - skipped);
    EXPECT_TRUE(std::equal(rest.begin(), rest.end(), whole.begin() + static_cast<long>(skipped)));
}

// Files that hold no MPEG audio do not play, each with its reason and at once: none may hold up
// the show (a FIFO without a writer would block an ordinary open, /dev/zero and a long run of
// zeros an unbounded search for music); neither library says a word about it.
TEST_F(AudioTest, FilesWithoutMusicFailWithTheirReason) {
    write_bytes(path("empty.mp3"), {});
    std::string text;
    for (int i = 0; i < 400; ++i) text += "This is not music, only a text file named .mp3.\n";
    write_bytes(path("text.mp3"), std::vector<char>(text.begin(), text.end()));
    write_bytes(path("zeros.mp3"), std::vector<char>(16 << 20, 0));
    ASSERT_EQ(mkfifo(path("fifo.mp3").c_str(), 0600), 0);
    struct Case {
        std::string music;
        audio_lookup lookup;
        const char* failure;
    };
    const Case cases[] = {
        {path("missing.mp3"), audio_lookup::missing, "no such file"},
        {dir_path(), audio_lookup::not_regular, "not a regular file"},
        {path("fifo.mp3"), audio_lookup::not_regular, "not a regular file"},
        {"/dev/zero", audio_lookup::not_regular, "not a regular file"},
        {path("empty.mp3"), audio_lookup::found, "not an MP3 file"},
        {path("text.mp3"), audio_lookup::found, "not an MP3 file"},
        {path("zeros.mp3"), audio_lookup::found, "not an MP3 file"},
    };
    route_to_null();
    StderrCapture capture(path("stderr.txt"));
    ASSERT_TRUE(audio_init(-1, sample_rate));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.music);
        const std::uint32_t stream = create_stream(c.music);
        ASSERT_NE(stream, 0u);
        EXPECT_EQ(audio_stream_lookup(stream, 5000), c.lookup);
        EXPECT_EQ(audio_play(stream, 0.0), c.lookup == audio_lookup::found);
        EXPECT_TRUE(wait_idle(stream, 5000));
        ASSERT_NE(audio_stream_failure(stream), nullptr);
        EXPECT_STREQ(audio_stream_failure(stream), c.failure);
    }
    audio_free();
    EXPECT_EQ(capture.text(), "");
}

// The look takes the first regular file of the list, and tells which.
TEST_F(AudioTest, LookTakesTheFirstRegularFile) {
    ASSERT_EQ(mkfifo(path("fifo.mp3").c_str(), 0600), 0);
    const std::string missing = path("missing.mp3");
    const std::string fifo = path("fifo.mp3");
    const char* paths[] = {missing.c_str(), fifo.c_str(), shipped_music, missing.c_str()};
    const std::uint32_t stream = audio_stream_create_file(paths, 4);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(audio_stream_lookup(stream, 5000), audio_lookup::found);
    EXPECT_STREQ(audio_stream_path(stream), shipped_music);
    EXPECT_EQ(audio_stream_failure(stream), nullptr);
    EXPECT_EQ(audio_stream_create_file(paths, 0), 0u);
    EXPECT_EQ(audio_stream_create_file(paths, audio_max_paths + 1), 0u);
    const std::string too_long(audio_path_capacity, 'x');
    const char* long_paths[] = {too_long.c_str()};
    EXPECT_EQ(audio_stream_create_file(long_paths, 1), 0u);
}

// Default routed to cards that do not exist; ALSA has complaints about the first and the last.
TEST_F(AudioTest, NoDeviceFailsInitQuietly) {
    const char* routes[] = {"{ type hw card \"NoSuchCard\" }", "{ type hw card 31 device 0 }",
                            "\"hw:31\""};
    for (const char* route : routes) {
        SCOPED_TRACE(route);
        route_default(route);
        StderrCapture capture(path("stderr.txt"));
        EXPECT_FALSE(audio_init(-1, sample_rate));
        EXPECT_FALSE(audio_play(create_stream(shipped_music), 0.0));
        audio_free();
        audio_free();
        EXPECT_EQ(capture.text(), "");
    }
}

TEST_F(AudioTest, FreeIsSafeAtAnyTimeAndTheDeviceOpensAgain) {
    audio_free();
    audio_free();
    route_to_null();
    ASSERT_TRUE(audio_init(-1, sample_rate));
    EXPECT_FALSE(audio_init(-1, sample_rate)) << "already open";
    audio_free();
    audio_free();
    EXPECT_TRUE(audio_init(-1, sample_rate));
}

TEST_F(AudioTest, PlayTakesOnlyTheCurrentStreamAndATimeWithinRange) {
    route_to_null();
    ASSERT_TRUE(audio_init(-1, sample_rate));
    const std::uint32_t stream = create_stream(shipped_music);
    ASSERT_NE(stream, 0u);
    EXPECT_FALSE(audio_play(0, 0.0));
    EXPECT_FALSE(audio_play(stream + 1, 0.0));
    EXPECT_FALSE(audio_play(stream, -1.0));
    EXPECT_FALSE(audio_play(stream, std::nan("")));
    EXPECT_TRUE(audio_play(stream, 0.0));
    EXPECT_TRUE(audio_play(stream, 10.0)) << "starts again";
    EXPECT_TRUE(audio_stream_busy(stream));
    audio_free();
    EXPECT_FALSE(audio_play(stream, 0.0));
    EXPECT_FALSE(audio_stream_busy(stream));
}

// The handled signals of the console, which every thread but the main one must hold.
bool thread_holds_handled_signals(const std::string& status_path) {
    std::ifstream status(status_path);
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) != 0) continue;
        const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGWINCH}) {
            if ((blocked & (1ull << (signal_number - 1))) == 0) return false;
        }
        return true;
    }
    return false;
}

// A device that stops taking sound (ALSA writing into a FIFO that is open but never read) leaves
// the playback thread stuck in a write. That thread must hold the signals the console handles,
// and neither freeing the audio nor the exit after it may wait on the thread for long.
TEST_F(AudioTest, StalledDeviceHoldsNoSignalsAndHoldsUpNeitherFreeNorExit) {
    ASSERT_TRUE(fs::exists(shipped_music)) << "the show's music is missing: " << shipped_music;
    const std::string fifo = path("stalled.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int never_reads = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(never_reads, 0);
    route_default("{ type file slave.pcm { type null } format \"raw\" file \"" + fifo + "\" }");
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!audio_init(-1, sample_rate)) _exit(3);
        const std::uint32_t stream = create_stream(shipped_music);
        if (stream == 0 || !audio_play(stream, 0.0)) _exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the FIFO fills in far less
        int other_threads = 0;
        for (const auto& task : fs::directory_iterator("/proc/self/task")) {
            if (task.path().filename() == std::to_string(getpid())) continue;
            ++other_threads;
            if (!thread_holds_handled_signals(task.path().string() + "/status")) _exit(5);
        }
        if (other_threads == 0) _exit(6);
        const auto start = std::chrono::steady_clock::now();
        audio_free();
        if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(150)) _exit(7);
        std::exit(0);
    }
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ended = waitpid(child, &status, WNOHANG);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    close(never_reads);
    ASSERT_EQ(ended, child) << "still waiting on the stalled playback after 10 s";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3, 4: no playback; 5: a thread takes the signals; "
                                         "6: no playback thread; 7: free waited";
}

// ESC ends the show with exit(0) while the music plays: the process must still end with status 0
// (a playback thread left joinable at exit would abort it).
TEST_F(AudioTest, ExitWhilePlayingEndsWithStatusZero) {
    ASSERT_TRUE(fs::exists(shipped_music)) << "the show's music is missing: " << shipped_music;
    route_to_null();
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!audio_init(-1, sample_rate)) _exit(3);
        const std::uint32_t stream = create_stream(shipped_music);
        if (stream == 0 || !audio_play(stream, 0.0)) _exit(4);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
