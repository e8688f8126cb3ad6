// Music: finds the music file, checks the audio layer, starts the music and says afterwards why
// it could not be played.
#include "shell/music.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/program_dir.h"
#include "terminal/quoted_text.h"

namespace {
constexpr std::uint32_t required_version = 0x0204;
constexpr int default_device = -1;
constexpr std::uint32_t sample_rate = 44100;
constexpr const char* parent_folder = "../";
constexpr const char* no_answer = "the disk did not answer";
constexpr std::size_t line_capacity = 1024;
constexpr const char* wrong_version = "the audio layer has the wrong version";

std::uint32_t music_stream = 0;
// Why no device opened, in the sound system's words, for the line after the show.
char no_sound_line[line_capacity];
bool music_named = false;
char named_path[music_path_capacity];
bool line_registered = false;

// Adds path to places unless it is there already.
void add_place(music_places& places, const char* path) {
    for (int i = 0; i < places.count; ++i) {
        if (std::strcmp(places.paths[i], path) == 0) return;
    }
    if (places.count >= music_max_places || std::strlen(path) >= music_path_capacity) return;
    std::strcpy(places.paths[places.count++], path);
}

// The folder `relative` names from folder, with each leading "../" taking off one of folder's
// last components so that the path reads plainly. False when it does not fit.
bool resolve_from(char* out, std::size_t size, const char* folder, const char* relative) {
    if (std::strlen(folder) >= size) return false;
    std::strcpy(out, folder);
    const std::size_t up = std::strlen(parent_folder);
    while (std::strncmp(relative, parent_folder, up) == 0) {
        char* last = std::strrchr(out, '/');
        char* last_back = std::strrchr(out, '\\');
        if (last_back != nullptr && (last == nullptr || last_back > last)) last = last_back;
        if (last == nullptr || last == out) break;  // the root keeps what is left as it is
        *last = '\0';
        relative += up;
    }
    char joined[music_path_capacity];
    if (!program_join(joined, sizeof joined, out, relative)) return false;
    if (std::strlen(joined) >= size) return false;
    std::strcpy(out, joined);
    return true;
}

char failure_line[line_capacity];
bool line_noted = false;
bool line_printed = false;

void finish_at_exit() {
    stop_music();
    print_music_line();
}
}  // namespace

void list_music_places(const char* chosen, music_places& places) {
    places.count = 0;
    if (chosen != nullptr) {
        add_place(places, chosen);
        return;
    }
    char folder[music_path_capacity];
    char path[music_path_capacity];
    if (program_dir(folder, sizeof folder)) {
        if (program_join(path, sizeof path, folder, music_file)) add_place(places, path);
        char data[music_path_capacity];
        if (resolve_from(data, sizeof data, folder, music_data_from_bin) &&
            program_join(path, sizeof path, data, music_file)) {
            add_place(places, path);
        }
    }
    if (program_join(path, sizeof path, music_data_dir, music_file)) add_place(places, path);
    add_place(places, music_file);
}

bool prepare_music(const music_places& places, bool named) {
    const char* paths[music_max_places];
    for (int i = 0; i < places.count; ++i) paths[i] = places.paths[i];
    music_stream = places.count > 0 ? audio_stream_create_file(paths, places.count) : 0;
    music_named = named;
    std::snprintf(named_path, sizeof named_path, "%s", named && places.count > 0 ? places.paths[0] : "");
    if (!named || music_stream == 0) return true;
    const audio_lookup look = audio_stream_lookup(music_stream, named_music_wait_ms);
    return look != audio_lookup::missing && look != audio_lookup::not_regular;
}

music_outcome start_music(double from_seconds) {
    no_sound_line[0] = '\0';
    const bool usable = (audio_version() >> 16) == required_version;
    if (!usable || !audio_init(default_device, sample_rate)) {
        const char* reason = usable ? audio_init_failure() : wrong_version;
        std::snprintf(no_sound_line, sizeof no_sound_line, "kaxo: no sound: %s", reason != nullptr ? reason : "");
        if (!line_registered) line_registered = std::atexit(finish_at_exit) == 0;
        const message_box_close closed = message_box_show(audio_notice_caption, audio_notice_text, audio_notice_ms);
        return closed == message_box_close::escape ? music_outcome::escape : music_outcome::error_box;
    }
    // The look has most likely ended by now; when it has not, playback waits for it.
    const audio_lookup look = audio_stream_lookup(music_stream, 0);
    if (look != audio_lookup::pending && look != audio_lookup::found) return music_outcome::no_music;
    if (!audio_play(music_stream, from_seconds)) return music_outcome::no_music;
    // After the audio layer's own exit handler is registered, so that this one runs first, while
    // the stream is still known; the show gives the terminal back before it exits.
    if (!line_registered) line_registered = std::atexit(finish_at_exit) == 0;
    return music_outcome::playing;
}

void restart_music() {
    if (music_stream != 0) audio_play(music_stream, 0.0);
}

bool music_failure_line(char* out, std::size_t size) {
    if (size > 0) out[0] = '\0';
    if (no_sound_line[0] != '\0') {
        const int length = std::snprintf(out, size, "%s", no_sound_line);
        return length > 0 && static_cast<std::size_t>(length) < size;
    }
    if (music_stream == 0) return false;
    const char* path = audio_stream_path(music_stream);
    const char* reason = audio_stream_failure(music_stream);
    if (path == nullptr && music_named && named_path[0] != '\0') {
        path = named_path;
        if (reason == nullptr && audio_stream_lookup(music_stream, 0) == audio_lookup::pending) reason = no_answer;
    }
    if (path == nullptr || reason == nullptr) return false;
    static char quoted[quoted_text_capacity(music_path_capacity)];
    quote_for_terminal(path, quoted, sizeof quoted);
    const int length = std::snprintf(out, size, "kaxo: could not play '%s': %s", quoted, reason);
    return length > 0 && static_cast<std::size_t>(length) < size;
}

void stop_music() {
    if (!line_noted) {
        line_noted = true;
        if (!music_failure_line(failure_line, sizeof failure_line)) failure_line[0] = '\0';
    }
    audio_free();
}

void print_music_line() {
    if (!line_noted || line_printed) return;
    line_printed = true;
    if (failure_line[0] == '\0') return;
    std::fprintf(stderr, "%s\n", failure_line);
    std::fflush(stderr);
}
