// Music start-up against the real audio layer: the notice on a wrong version or a failed
// initialisation, silence without a message when the file is missing, music when all is well; and
// the order in which the music file is looked for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/audio.h"
#include "platform/audio_test_seam.h"
#include "shell/music.h"

namespace fs = std::filesystem;

namespace {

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
    EXPECT_EQ(start_music(music_file), music_outcome::error_box);
    audio_seam_set_version(0x02040011);
    EXPECT_EQ(start_music(music_file), music_outcome::playing);
}

TEST_F(MusicStart, FailedInitialisationShowsTheBox) {
    ship_music();
    audio_seam_fail_init(true);
    EXPECT_EQ(start_music(music_file), music_outcome::error_box);
}

TEST_F(MusicStart, MissingFileMeansNoMusicAndNoBox) {
    EXPECT_EQ(start_music(music_file), music_outcome::no_music);
    audio_free();
    EXPECT_EQ(start_music(nullptr), music_outcome::no_music);
}

TEST_F(MusicStart, ShippedFilePlays) {
    ship_music();
    EXPECT_EQ(start_music(music_file), music_outcome::playing);
    restart_music();
    audio_free();
    audio_free();
}

TEST_F(MusicStart, LookupTakesTheNamedFileThenARegularFileInTheCurrentFolder) {
    char beside[music_path_capacity];
    ASSERT_TRUE(music_beside_program(beside, sizeof beside));
    const fs::path beside_path(beside);
    EXPECT_EQ(beside_path.filename(), music_file);
    EXPECT_TRUE(fs::equivalent(beside_path.parent_path(), fs::path(KAXO_BINARY_DIR))) << beside;
    if (music_file_usable(beside) || music_file_usable((fs::path(music_data_dir) / music_file).c_str())) {
        GTEST_SKIP() << "a music file beside the tests or installed would be found first";
    }

    EXPECT_EQ(find_music(nullptr), nullptr) << "nothing anywhere";
    fs::create_directory(dir_ / music_file);
    EXPECT_EQ(find_music(nullptr), nullptr) << "a folder is not music";
    fs::remove(dir_ / music_file);
    ASSERT_EQ(mkfifo(music_file, 0600), 0);
    EXPECT_EQ(find_music(nullptr), nullptr) << "a FIFO is not music, and looking does not block";
    EXPECT_FALSE(music_file_usable(music_file));
    fs::remove(dir_ / music_file);
    ship_music();
    EXPECT_STREQ(find_music(nullptr), music_file) << "the current folder comes last";
    EXPECT_STREQ(find_music("other.mp3"), "other.mp3") << "a named file comes first";
}

}  // namespace
