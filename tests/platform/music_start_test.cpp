// Music start-up against the real audio layer: the error box on a wrong version or a failed
// initialisation, silence without a message when the file is missing, music when all is well.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/audio.h"
#include "platform/audio_test_seam.h"
#include "shell/music.h"

namespace fs = std::filesystem;

namespace {

class MusicStart : public ::testing::Test {
protected:
    void SetUp() override {
        // The box waits for a key only when a terminal can answer; tests have none.
        ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
        char name[] = "/tmp/kaxo-music-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        std::ofstream(dir_ / "asound.conf") << "pcm.!default { type null }\n";
        setenv("ALSA_CONFIG_PATH", (dir_ / "asound.conf").c_str(), 1);
    }
    void TearDown() override {
        audio_free();
        audio_seam_set_version(0);
        audio_seam_fail_init(false);
        unsetenv("ALSA_CONFIG_PATH");
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    void ship_music() { fs::create_symlink(fs::path(KAXO_SOURCE_DIR) / "kaxo.mp3", dir_ / "kaxo.mp3"); }

    fs::path dir_, old_cwd_;
};

TEST_F(MusicStart, WrongVersionShowsTheBoxAndGoesOnSilently) {
    ship_music();
    audio_seam_set_version(0x02030000);
    EXPECT_EQ(start_music(), music_outcome::error_box);
    audio_seam_set_version(0x02040011);
    EXPECT_EQ(start_music(), music_outcome::playing);
}

TEST_F(MusicStart, FailedInitialisationShowsTheBox) {
    ship_music();
    audio_seam_fail_init(true);
    EXPECT_EQ(start_music(), music_outcome::error_box);
}

TEST_F(MusicStart, MissingFileMeansNoMusicAndNoBox) { EXPECT_EQ(start_music(), music_outcome::no_music); }

TEST_F(MusicStart, ShippedFilePlays) {
    ship_music();
    EXPECT_EQ(start_music(), music_outcome::playing);
    audio_free();
    audio_free();
}

}  // namespace
