// Music start-up against the real audio layer: the notice when no device opens, silence without a
// message when there is no music, the places the music is looked for, and the line after the show
// that says why named or found music could not be played.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/audio.h"
#include "shell/music.h"

namespace fs = std::filesystem;

namespace {

constexpr char shipped_music[] = KAXO_SOURCE_DIR "/kaxo.mp3";

class MusicStart : public ::testing::Test {
  protected:
    void SetUp() override {
        // The notice shows only on a terminal; tests have none.
        ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
        char name[] = "/tmp/kaxo-music-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        route("{ type null }");
    }
    void TearDown() override {
        audio_free();
        unsetenv("ALSA_CONFIG_PATH");
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    void route(const char* pcm_default) {
        std::ofstream(dir_ / "asound.conf") << "pcm.!default " << pcm_default << "\n";
        setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
    }
    // Prepares and starts the music named (or, for null, looked for in the current folder only).
    music_outcome start(const char* named) {
        music_places places;
        list_music_places(named, places);
        if (named == nullptr) {
            places.count = 1;
            std::snprintf(places.paths[0], sizeof places.paths[0], "%s", music_file);
        }
        prepare_music(places, named != nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));  // for the look to end
        return start_music(0.0);
    }
    // The line after the show, once there is one or after wait (the file is checked on the
    // playback thread).
    std::string line_after_show(std::chrono::milliseconds wait) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        char line[1024];
        while (!music_failure_line(line, sizeof line) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return line;
    }

    fs::path dir_, old_cwd_;
};

TEST_F(MusicStart, NoDeviceShowsTheNoticeAndGoesOnSilently) {
    fs::create_symlink(shipped_music, dir_ / music_file);
    route("{ type hw card 31 device 0 }");
    EXPECT_EQ(start(nullptr), music_outcome::error_box);
    char line[1024];
    ASSERT_TRUE(music_failure_line(line, sizeof line));
    EXPECT_EQ(std::string(line).rfind("kaxo: no sound: the default device could not be opened: ", 0), 0u) << line;
}

TEST_F(MusicStart, OutcomesAndTheLineAfterTheShow) {
    std::ofstream("x.wav") << "RIFF\x24\x08\x00\x00WAVEfmt " << std::string(4000, '\x01');
    std::ofstream("noise.mp3") << std::string(3000, 'n');
    std::ofstream("x\x1b]2;t\a.wav") << "RIFF\x24\x08\x00\x00WAVEfmt " << std::string(4000, '\x01');
    struct Case {
        const char* name;
        const char* named;    // --music, or null to look for kaxo.mp3 in the current folder
        const char* current;  // what kaxo.mp3 in the current folder is: "shipped", "noise" or none
        music_outcome outcome;
        const char* line;
    };
    const Case cases[] = {
        {"shipped music found", nullptr, "shipped", music_outcome::playing, ""},
        {"nothing anywhere", nullptr, nullptr, music_outcome::no_music, ""},
        {"found music that is noise", nullptr, "noise", music_outcome::playing,
         "kaxo: could not play 'kaxo.mp3': not an MP3 file"},
        {"named WAV", "x.wav", nullptr, music_outcome::playing, "kaxo: could not play 'x.wav': not an MP3 file"},
        {"named WAV with a crafted name", "x\x1b]2;t\a.wav", nullptr, music_outcome::playing,
         "kaxo: could not play 'x\\033]2;t\\a.wav': not an MP3 file"},
        {"named shipped music", shipped_music, nullptr, music_outcome::playing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir_ / music_file);
        if (c.current != nullptr && std::string(c.current) == "shipped") fs::create_symlink(shipped_music, music_file);
        if (c.current != nullptr && std::string(c.current) == "noise") fs::copy_file("noise.mp3", music_file);
        EXPECT_EQ(start(c.named), c.outcome);
        const auto wait = std::chrono::milliseconds(*c.line != '\0' ? 5000 : 300);
        EXPECT_EQ(line_after_show(wait), c.line);
        audio_free();
    }
}

TEST_F(MusicStart, NamedMusicMustBeARegularFile) {
    music_places places;
    const char* refused[] = {"missing.mp3", "."};
    for (const char* name : refused) {
        list_music_places(name, places);
        EXPECT_FALSE(prepare_music(places, true)) << name;
    }
    list_music_places(shipped_music, places);
    EXPECT_TRUE(prepare_music(places, true));
}

// Beside the program, the data folder beside the installed program, the configured data folder,
// then the current folder; a named file alone.
TEST_F(MusicStart, PlacesInOrder) {
    music_places places;
    list_music_places(nullptr, places);
    const fs::path bin = fs::canonical(KAXO_BINARY_DIR);
    const fs::path expected[] = {bin / music_file, bin.parent_path() / "share/kaxo" / music_file,
                                 fs::path(music_data_dir) / music_file, music_file};
    ASSERT_EQ(places.count, 4);
    for (int i = 0; i < places.count; ++i) EXPECT_EQ(fs::path(places.paths[i]), expected[i]) << i;
    list_music_places("other.mp3", places);
    ASSERT_EQ(places.count, 1);
    EXPECT_STREQ(places.paths[0], "other.mp3");
}

}  // namespace
