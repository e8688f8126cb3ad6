// Exports read back by their own libraries: PNG stills through libpng, GIF excerpts through giflib,
// and whole-show recordings through a real terminal emulator, compared with the frames kaxo-frame
// prints; and kaxo-frame's refusals and write failures.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../terminal/vterm_screen.h"
#include "json_reader.h"
#include "terminal/terminal_text.h"
#include "terminal/terminal_view.h"
#include "terminal/view_mix.h"
#include "shading/colour_cube.h"
#include "shading/render_buffers.h"
#include "scenes/schedule.h"

namespace {

// status stays -1 when the child did not exit normally.
struct run_result {
    int status = -1;
    std::string out;
    std::string err;
};

// A temporary folder of the test's own, removed at the end.
struct temp_folder {
    std::string path;
    temp_folder() {
        char name[] = "/tmp/kaxo-export.XXXXXX";
        // mkdtemp fills the XXXXXX in place and returns null on failure, leaving path empty.
        path = mkdtemp(name) ? name : "";
    }
    // The folder is removed through the shell, with its path in single quotes.
    ~temp_folder() { std::system(("rm -rf '" + path + "'").c_str()); }
    // dir / "x.png" gives the path of a file inside the folder.
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // Streams the whole file; a missing file yields an empty string.
    s << in.rdbuf();
    return s.str();
}

// Runs kaxo-frame with args (shell words) in folder, standard output to `out` (a file path, or empty
// to capture it), after the shell commands in `before`. Returns the exit status and what was captured.
run_result kaxo_frame(const std::string& args, const std::string& folder, const std::string& out = "",
                      const std::string& before = "true") {
    // Output files live in the test folder, where folder_names leaves them out.
    const std::string err_file = folder + "/stderr";
    const std::string out_file = out.empty() ? folder + "/stdout" : out;
    // args are pasted in unquoted, so each test gives shell words; `before` runs in the folder
    // first, and a failing `before` stops the command.
    const std::string command = "cd '" + folder + "' && " + before + " && " + KAXO_BINARY_DIR + "/kaxo-frame " +
                                args + " >" + out_file + " 2>" + err_file;
    const int status = std::system(command.c_str());
    run_result r;
    // WEXITSTATUS is read only on a normal exit; death by signal gives -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (out.empty()) r.out = read_file(out_file);
    r.err = read_file(err_file);
    return r;
}

// The planes of the show's frame at t, drawn in this process.
void draw(double t) {
    // The colour cube is built once per process, before the first frame is drawn into char_plane
    // and attr_plane, which the checks below read.
    static bool built = false;
    if (!built) build_colour_cube();
    built = true;
    draw_frame_at(static_cast<float>(t));
}

bool same_rgb(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Checks a cell-view picture (cells of cw x ch pixels, pixel(x, y) giving 3 bytes) against the planes:
// a space is pure background; any other character inks at least one pixel, and every pixel lies
// between the cell's two colours, with the top-left pixel in the background colour.
template <typename Pixel>
std::string cell_view_mismatch(int cw, int ch, Pixel pixel) {
    std::string report;
    int bad = 0;
    for (int cell = 0; cell < plane_cells; ++cell) {
        // Cell to pixel origin: with cw 10 and ch 20, cell 81 is column 1, row 1, so x0 10 and y0
        // 20.
        const int x0 = cell % screen_columns * cw;
        const int y0 = cell / screen_columns * ch;
        const std::uint8_t* fg = console_rgb[attr_plane[cell] & 15];
        const std::uint8_t* bg = console_rgb[(attr_plane[cell] >> 4) & 15];
        const bool space = char_plane[cell] == 0x20;
        // The top-left pixel of every cell must be the background colour.
        bool ok = same_rgb(pixel(x0, y0), bg);
        bool inked = false;
        for (int y = y0; y < y0 + ch; ++y) {
            for (int x = x0; x < x0 + cw; ++x) {
                const std::uint8_t* p = pixel(x, y);
                inked = inked || !same_rgb(p, bg);
                for (int k = 0; k < 3; ++k) {
                    // Each channel of every pixel must lie between the background's and the
                    // foreground's values, whichever is lower.
                    const int lo = fg[k] < bg[k] ? fg[k] : bg[k];
                    const int hi = fg[k] < bg[k] ? bg[k] : fg[k];
                    ok = ok && p[k] >= lo && p[k] <= hi;
                }
            }
        }
        // A space must show only background; any other character must ink some pixel, unless its
        // foreground equals its background and no ink can be seen.
        ok = ok && (space ? !inked : (inked || same_rgb(fg, bg)));
        // Only the first three bad cells are named; the count follows when there are more.
        if (!ok && bad++ < 3) report += "cell " + std::to_string(cell) + " char " + std::to_string(char_plane[cell]) + "\n";
    }
    if (bad > 3) report += std::to_string(bad) + " cells differ\n";
    return report;
}

// A PNG file decoded by libpng into 8-bit RGB rows; error is libpng's message when it can't be read.
struct png_rgb {
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::string error;
};

png_rgb read_png_rgb(const std::string& file) {
    png_rgb result;
    png_image image{};
    // The simplified libpng API needs the version set before reading.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) {
        result.error = image.message;
        return result;
    }
    // The format is set after the header is read, so libpng converts any stored format to 8-bit
    // RGB.
    image.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE depends on format, so this must follow the line above.
    result.pixels.resize(PNG_IMAGE_SIZE(image));
    // Row stride 0 means rows packed one after another.
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        result.error = image.message;
        return result;
    }
    result.width = image.width;
    result.height = image.height;
    return result;
}

TEST(PngStill, DecodesToTheFrameInTheConsolePalette) {
    temp_folder dir;
    for (const double t : {1.5, 22.0, 46.3}) {
        const std::string file = dir / "still.png";
        const run_result r = kaxo_frame("--png still.png " + std::to_string(t), dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        const png_rgb image = read_png_rgb(file);
        ASSERT_EQ(image.error, "");
        const std::vector<std::uint8_t>& rgb = image.pixels;
        // Cells of 10 x 20 pixels: 80 x 50 cells give 800 x 1000.
        ASSERT_EQ(image.width, 80u * 10);
        ASSERT_EQ(image.height, 50u * 20);
        // The planes are drawn here after the file is read, so the checker compares the file with
        // this process's own frame at t.
        draw(t);
        // Row-major RGB: pixel (x, y) starts at byte (y * width + x) * 3.
        const auto pixel = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]; };
        EXPECT_EQ(cell_view_mismatch(10, 20, pixel), "") << "t=" << t;
    }
}

// Checks a block-view picture (terminal cells of cw x ch pixels) against the planes: the top half of
// each terminal cell is the mixed look of its upper picture cell, the bottom half that of the lower one,
// in 24-bit colour, or (classic) the nearest of the 16 console colours.
template <typename Pixel>
std::string block_view_mismatch(int cw, int ch, bool classic, Pixel pixel) {
    int bad = 0;
    for (int y = 0; y < 25 * ch; ++y) {
        for (int x = 0; x < 80 * cw; ++x) {
            // Terminal row y / ch holds picture rows 2r and 2r + 1; the lower half of its pixels
            // shows the second. With ch 20, y 30 is terminal row 1 with 30 % 20 = 10 >= 10, so
            // picture row 3.
            const int cell = plane_index(x / cw, y / ch * 2 + (y % ch >= ch / 2 ? 1 : 0));
            const rgb8 look = cell_look(char_plane[cell], attr_plane[cell]);
            const std::uint8_t mixed[3] = {look.red, look.green, look.blue};
            const std::uint8_t* want =
                classic ? console_rgb[cell_look_classic(char_plane[cell], attr_plane[cell])] : mixed;
            bad += !same_rgb(pixel(x, y), want);
        }
    }
    return bad ? std::to_string(bad) + " pixels differ" : "";
}

TEST(PngStill, BlockViewShowsEachPictureCellAsASquareOfItsMixedColour) {
    temp_folder dir;
    for (const double t : {3.0, 40.29}) {
        const std::string file = dir / "blocks.png";
        const run_result r = kaxo_frame("--png blocks.png --view blocks " + std::to_string(t), dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        const png_rgb image = read_png_rgb(file);
        ASSERT_EQ(image.error, "");
        const std::vector<std::uint8_t>& rgb = image.pixels;
        ASSERT_EQ(image.width, 80u * 10);
        // The block view has 25 terminal rows of 20 pixels.
        ASSERT_EQ(image.height, 25u * 20);
        draw(t);
        const auto pixel = [&](int x, int y) { return &rgb[(static_cast<std::size_t>(y) * image.width + x) * 3]; };
        EXPECT_EQ(block_view_mismatch(10, 20, false, pixel), "") << "t=" << t;
    }
}

TEST(PngStill, WideViewShowsEachCellOfTheCellViewTwiceSideBySide) {
    temp_folder dir;
    const double t = 22.0;
    // The cell view of the same time serves as the reference.
    ASSERT_EQ(kaxo_frame("--png cells.png " + std::to_string(t), dir.path).status, 0);
    const run_result r = kaxo_frame("--png wide.png --view wide " + std::to_string(t), dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const png_rgb cells = read_png_rgb(dir / "cells.png");
    const png_rgb wide = read_png_rgb(dir / "wide.png");
    ASSERT_EQ(wide.error, "");
    ASSERT_EQ(wide.width, 160u * 10);
    ASSERT_EQ(wide.height, 50u * 20);
    int bad = 0;
    for (unsigned y = 0; y < wide.height; ++y) {
        for (unsigned x = 0; x < wide.width; ++x) {
            // Each 20-pixel pair of terminal columns maps onto one 10-pixel cell, both halves
            // reading the same offset: x 25 gives 1 * 10 + 5 = 15.
            const unsigned from = x / 20 * 10 + x % 10;
            bad += !same_rgb(&wide.pixels[(y * wide.width + x) * 3], &cells.pixels[(y * cells.width + from) * 3]);
        }
    }
    EXPECT_EQ(bad, 0) << "pixels that differ from their cell in the cell view";
}

// Decodes a GIF and composes its frames; calls seen(k, delay, canvas) after each frame.
template <typename Seen>
void play_gif(const std::string& path, Seen seen) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_NE(gif, nullptr) << GifErrorString(error);
    // DGifSlurp reads every frame into SavedImages before any is composed.
    ASSERT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
    ASSERT_NE(gif->SColorMap, nullptr);
    // The global colour map must hold exactly the 16 console colours, in console order.
    ASSERT_EQ(gif->SColorMap->ColorCount, 16);
    for (int c = 0; c < 16; ++c) {
        const GifColorType& e = gif->SColorMap->Colors[c];
        const std::uint8_t rgb[3] = {e.Red, e.Green, e.Blue};
        EXPECT_TRUE(same_rgb(rgb, console_rgb[c])) << "colour " << c;
    }
    // The canvas starts black and persists, so a frame covering part of the screen paints over the
    // previous picture.
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3, 0);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& frame = gif->SavedImages[k];
        const GifImageDesc& d = frame.ImageDesc;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                // Frame pixels are looked up in the global map only.
                const GifColorType& c = gif->SColorMap->Colors[frame.RasterBits[y * d.Width + x]];
                std::uint8_t* p = &canvas[(static_cast<std::size_t>(d.Top + y) * gif->SWidth + d.Left + x) * 3];
                p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue;
            }
        }
        GraphicsControlBlock control{};
        // DelayTime comes from the frame's graphics control extension, in hundredths of a second.
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, k, &control), GIF_OK);
        seen(k, control.DelayTime, gif->SWidth, gif->SHeight, canvas);
    }
    DGifCloseFile(gif, &error);
}

TEST(GifExcerpt, FramesShowEachSpanWithTheRightCountAndDelays) {
    temp_folder dir;
    struct span { double from, to; };
    const span spans[] = {{1.0, 1.5}, {30.0, 30.25}};
    // Delays add up to each span in hundredths: at 10 fps the 0.5 s span is five 10s and the 0.25
    // s span is 10, 10, 5; at 30 fps the steps of 3, 3, 4 fill 50 exactly, then 3, 3, 4, 3, 3, 4,
    // 3, 2 fill 25.
    const struct {
        int fps;
        std::vector<int> delays;  // hundredths of a second, frame by frame
    } cases[] = {
        {10, {10, 10, 10, 10, 10, 10, 10, 5}},
        {30, {3, 3, 4, 3, 3, 4, 3, 3, 4, 3, 3, 4, 3, 3, 4, 3, 3, 4, 3, 3, 4, 3, 2}},
    };
    for (const auto& c : cases) {
        const run_result r = kaxo_frame("--gif clip.gif --fps " + std::to_string(c.fps) +
                                            " --from 1 --to 1.5 --from 30 --to 30.25", dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<int> delays;
        long elapsed_cs = 0;
        int span_index = 0;
        play_gif(dir / "clip.gif", [&](int, int delay, int width, int height, const std::vector<std::uint8_t>& canvas) {
            ASSERT_EQ(width, 80 * 8);
            ASSERT_EQ(height, 50 * 16);
            // Span length rounded to hundredths: 0.5 s gives 50, 0.25 s gives 25.
            const long span_cs = static_cast<long>((spans[span_index].to - spans[span_index].from) * 100 + 0.5);
            // Each frame is compared with the show at its span's start plus the delays already
            // played within the span.
            draw(frame_time(static_cast<std::uint32_t>(spans[span_index].from * 1000 + 0.5) +
                                static_cast<std::uint32_t>(elapsed_cs * 10), 0.0f));
            const auto pixel = [&](int x, int y) { return &canvas[(static_cast<std::size_t>(y) * width + x) * 3]; };
            EXPECT_EQ(cell_view_mismatch(8, 16, pixel), "") << "fps " << c.fps << " frame " << delays.size();
            delays.push_back(delay);
            elapsed_cs += delay;
            // Exact equality moves to the next span and restarts elapsed, so delays must add up to
            // the span to the hundredth.
            if (elapsed_cs == span_cs) elapsed_cs = 0, ++span_index;
        });
        EXPECT_EQ(delays, c.delays) << "fps " << c.fps;
    }
}

TEST(GifExcerpt, BlockViewFramesAreTheNearestClassicColoursOfTheMixedLooks) {
    temp_folder dir;
    // 4 fps over one second gives four frames of 25 hundredths each.
    const run_result r = kaxo_frame("--gif clip.gif --view blocks --fps 4 --from 20.5 --to 21.5", dir.path);
    ASSERT_EQ(r.status, 0) << r.err;
    int frames = 0;
    play_gif(dir / "clip.gif", [&](int k, int delay, int width, int height, const std::vector<std::uint8_t>& canvas) {
        ASSERT_EQ(width, 80 * 8);
        ASSERT_EQ(height, 25 * 16);
        EXPECT_EQ(delay, 25);
        // Frame k shows 20.5 s plus k quarter seconds: 20500, 20750, 21000, 21250 ms.
        draw(frame_time(20500u + static_cast<std::uint32_t>(k) * 250u, 0.0f));
        const auto pixel = [&](int x, int y) { return &canvas[(static_cast<std::size_t>(y) * width + x) * 3]; };
        EXPECT_EQ(block_view_mismatch(8, 16, true, pixel), "") << "frame " << k;
        ++frames;
    });
    EXPECT_EQ(frames, 4);
}

// Reads kaxo-frame --cells output: 50 lines of 80 "CCAA" cells per frame.
bool parse_cells(const std::string& text, std::size_t frame, unsigned char* chars, std::uint16_t* attrs) {
    std::istringstream in(text);
    std::string word;
    // Skips the words of earlier frames: frame 2 skips 2 * 4000 words.
    for (std::size_t skip = 0; skip < frame * plane_cells; ++skip) in >> word;
    for (int cell = 0; cell < plane_cells; ++cell) {
        if (!(in >> word)) return false;
        // "CCAA" in hex: the high byte is the character, the low byte the attribute, so "DB1F"
        // gives character 0xDB and attribute 0x1F.
        const unsigned code = static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 16));
        chars[cell] = static_cast<unsigned char>(code >> 8);
        attrs[cell] = static_cast<std::uint16_t>(code & 0xFF);
    }
    return true;
}

TEST(CastRecording, ReplaysToThePrintedFramesInATerminal) {
    temp_folder dir;
    // Each case: the view and colour depth asked for, and the terminal size the recording must
    // declare, either the view's own or the one given by --size.
    const struct {
        picture_view view;
        bool truecolor;
        const char* name;
        const char* size;  // --size, "" for the view's own
        int columns, rows;
    } cases[] = {
        {picture_view::cells, false, "cells", "", 80, 50},      {picture_view::cells, true, "cells", "", 80, 50},
        {picture_view::blocks, false, "blocks", "", 80, 25},    {picture_view::blocks, true, "blocks", "", 80, 25},
        {picture_view::wide, false, "wide", "", 160, 50},       {picture_view::wide, true, "wide", "", 160, 50},
        {picture_view::blocks, false, "blocks", "80x24", 80, 24},  // picture rows 1 to 48, as the show gives 80 x 24
        {picture_view::cells, true, "cells", "100x30", 100, 30},   // centred across, the middle 30 rows
    };
    for (const auto& c : cases) {
        const bool truecolor = c.truecolor;
        const int rows = c.rows;
        const int columns = c.columns;
        // One recording per case at 5 fps, with 16 or 24-bit colour, the view, and --size only
        // when the case gives one.
        const run_result r = kaxo_frame(std::string("--cast show.cast --fps 5 --colours ") + (truecolor ? "24" : "16") +
                                            " --view " + c.name + (*c.size ? std::string(" --size ") + c.size : std::string()),
                                        dir.path);
        ASSERT_EQ(r.status, 0) << r.err;
        std::istringstream lines(read_file(dir / "show.cast"));
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        bool ok = false;
        // The first line of the recording is its JSON header.
        const json_value header = json_reader(line).parse(ok);
        ASSERT_TRUE(ok) << line;
        EXPECT_EQ(header["version"].value, 2);
        EXPECT_EQ(header["width"].value, columns);
        EXPECT_EQ(header["height"].value, rows);
        EXPECT_EQ(header["duration"].value, 55);
        EXPECT_NE(header["title"].text, "");
        std::string palette;
        for (int ansi = 0; ansi < 16; ++ansi) {
            // Swaps bits 0 and 2 and keeps bits 1 and 3, so ANSI 1 reads console colour 4 and ANSI
            // 3 reads console colour 6.
            const int c = (ansi & 8) | ((ansi & 1) << 2) | (ansi & 2) | ((ansi >> 2) & 1);
            char entry[9];
            // "#rrggbb" is 7 characters plus the NUL, within 9.
            std::snprintf(entry, sizeof entry, "#%02x%02x%02x", console_rgb[c][0], console_rgb[c][1], console_rgb[c][2]);
            palette += (ansi ? ":" : "") + std::string(entry);
        }
        EXPECT_EQ(header["theme"]["palette"].text, palette);

        // Replay every event; at chosen times compare the screen with the printed frame.
        const char* const checked[] = {"0.000", "1.400", "13.000", "21.200", "24.600", "35.000", "40.400", "52.200", "55.000"};
        std::string times;
        for (const char* t : checked) times += std::string(" ") + t;
        // One run prints the frames of every checked time, in the order given, which parse_cells
        // counts through.
        const run_result printed = kaxo_frame("--cells" + times, dir.path);
        ASSERT_EQ(printed.status, 0);
        emulated_terminal term(rows, columns);
        std::size_t next_check = 0;
        double last_time = -1.0;
        int full_redraws = 0;
        while (std::getline(lines, line)) {
            const json_value event = json_reader(line).parse(ok);
            ASSERT_TRUE(ok && event.kind == json_value::array && event.items.size() == 3) << line;
            const double time = event.items[0].value;
            // Event times must rise strictly.
            EXPECT_GT(time, last_time);
            last_time = time;
            EXPECT_EQ(event.items[1].text, "o");
            term.feed(event.items[2].text);
            // Counts events carrying the clear-screen sequence.
            full_redraws += event.items[2].text.find("\x1b[2J") != std::string::npos;
            // An event line starts with "[", so its time text begins at index 1; an event whose
            // time prints as, say, "1.400" is the one checked against the second printed frame.
            if (next_check < std::size(checked) && line.compare(1, std::strlen(checked[next_check]), checked[next_check]) == 0) {
                static unsigned char chars[plane_cells];
                static std::uint16_t attrs[plane_cells];
                static terminal_grid expected;
                ASSERT_TRUE(parse_cells(printed.out, next_check, chars, attrs));
                // The expected screen is built from the printed frame with the same view, colour
                // depth and terminal size, in UTF-8.
                build_view_grid(chars, attrs, c.view, truecolor, terminal_charset::utf8, columns, rows, expected);
                EXPECT_EQ(grid_mismatch(term, expected), "")
                    << "t=" << checked[next_check] << " " << c.name << (truecolor ? " 24-bit " : " ") << c.size;
                ++next_check;
            }
        }
        EXPECT_EQ(next_check, std::size(checked)) << "an event time was missing";
        // The last event falls at the declared duration.
        EXPECT_EQ(last_time, header["duration"].value);
        EXPECT_EQ(full_redraws, 1) << "only the first frame is drawn in full";
        // The title carries the recording's frame rate, 5 here.
        EXPECT_EQ(term.title, "FPS=0005");
        EXPECT_TRUE(term.cursor_visible) << "the recording gives the cursor back at its end";
        EXPECT_EQ(term.cursor().row, rows - 1) << "on the last row";
    }
}

// The first line of text.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(KaxoFrame, RefusesBadCommandLinesWithOneLineStatusTwoAndWritesNothing) {
    // The shared tail of every bad-time message.
    const std::string time = " (expected seconds from 0 to 55 as a plain decimal number)";
    const struct {
        const char* args;
        std::string message;
    } bad[] = {
        {"", "kaxo-frame: no time given"},
        {"' 12'", "kaxo-frame: bad time ' 12'" + time},
        {"'\t12'", "kaxo-frame: bad time '\\t12'" + time},
        {"0x10", "kaxo-frame: bad time '0x10'" + time},
        {"0x1p4", "kaxo-frame: bad time '0x1p4'" + time},
        {"+5", "kaxo-frame: bad time '+5'" + time},
        {"-1", "kaxo-frame: unknown option '-1'"},
        {"inf", "kaxo-frame: bad time 'inf'" + time},
        {"nan", "kaxo-frame: bad time 'nan'" + time},
        {"55.001", "kaxo-frame: bad time '55.001'" + time},
        {"1e999", "kaxo-frame: bad time '1e999'" + time},
        {"1e", "kaxo-frame: bad time '1e'" + time},
        {"3x", "kaxo-frame: bad time '3x'" + time},
        {"--cells", "kaxo-frame: no time given"},
        {"--colour 3", "kaxo-frame: bad value '3' for option '--colour' (expected 16, 256 or 24)"},
        {"--ansi --colours 8 3", "kaxo-frame: bad value '8' for option '--colours' (expected 16, 256 or 24)"},
        {"--ansi --colours=255 3", "kaxo-frame: bad value '255' for option '--colours' (expected 16, 256 or 24)"},
        {"--png x.png --view auto 3", "kaxo-frame: bad value 'auto' for option '--view' (expected cells, blocks or wide)"},
        {"--cast x.cast --view block", "kaxo-frame: bad value 'block' for option '--view' (expected cells, blocks or wide)"},
        {"--cast x.cast --fps 0", "kaxo-frame: bad value '0' for option '--fps' (expected a whole number from 1 to 1000)"},
        {"--png", "kaxo-frame: option '--png' needs a value"},
        {"--cells=1 3", "kaxo-frame: option '--cells' takes no value"},
        {"--bogus=1 3", "kaxo-frame: unknown option '--bogus'"},
        {"-hx", "kaxo-frame: unknown option '-x'"},
        {"--png x.png", "kaxo-frame: --png takes exactly one time"},
        {"--png x.png 1 2", "kaxo-frame: --png takes exactly one time"},
        {"--gif x.gif 3", "kaxo-frame: --gif takes --from and --to, not times"},
        {"--gif x.gif --from 3", "kaxo-frame: --from needs a --to"},
        {"--gif x.gif --from 3 --to 2", "kaxo-frame: --to must be at least 0.01 s after --from: '2'"},
        {"--gif x.gif --to 2", "kaxo-frame: --to needs a --from before it: '2'"},
        {"--gif x.gif --from 3 --to 4 --fps 51", "kaxo-frame: --gif takes at most 50 fps"},
        {"--gif x.gif --from 1x --to 2", "kaxo-frame: bad value '1x' for option '--from'" + time},
        {"--cast x.cast 3", "kaxo-frame: --cast records the whole show, not times"},
        {"--cells --view blocks 3", "kaxo-frame: --view is for --png, --gif and --cast"},
        {"--cells --ansi 3", "kaxo-frame: choose one of --cells, --ansi, --png, --gif and --cast"},
        {"--cells --fps 5 3", "kaxo-frame: --fps is for --gif and --cast"},
        {"--png x.png --from 1 --to 2 3", "kaxo-frame: --from and --to are for --gif"},
        {"--png '' 3", "kaxo-frame: empty file name"},
        {"--cast x.cast --size 80", "kaxo-frame: bad value '80' for option '--size' (expected COLUMNSxROWS, from 1x1 to 512x256)"},
        {"--cast x.cast --size 0x24", "kaxo-frame: bad value '0x24' for option '--size' (expected COLUMNSxROWS, from 1x1 to 512x256)"},
        {"--cast x.cast --size 80x257", "kaxo-frame: bad value '80x257' for option '--size' (expected COLUMNSxROWS, from 1x1 to 512x256)"},
        {"--cast x.cast --size x24", "kaxo-frame: bad value 'x24' for option '--size' (expected COLUMNSxROWS, from 1x1 to 512x256)"},
        {"--cast x.cast --size 80x24x2", "kaxo-frame: bad value '80x24x2' for option '--size' (expected COLUMNSxROWS, from 1x1 to 512x256)"},
        {"--png x.png --size 80x24 3", "kaxo-frame: --size is for --cast"},
    };
    temp_folder dir;
    for (const auto& c : bad) {
        const run_result r = kaxo_frame(c.args, dir.path);
        // Every refusal ends with status 2 and prints nothing to standard output.
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_EQ(first_line(r.err), c.message) << c.args;
        // find("usage:") must equal the index just past the first newline: the usage starts on the
        // second line.
        EXPECT_EQ(r.err.find("usage:"), r.err.find('\n') + 1) << c.args << ": the usage follows the one line";
        // No output file is made for any refused command line.
        EXPECT_EQ(access((dir / "x.png").c_str(), F_OK), -1) << c.args;
        EXPECT_EQ(access((dir / "x.gif").c_str(), F_OK), -1) << c.args;
        EXPECT_EQ(access((dir / "x.cast").c_str(), F_OK), -1) << c.args;
    }
}

// A shell word that gives text byte for byte, control bytes and all, under any POSIX shell.
std::string shell_bytes(const std::string& text) {
    std::string format;
    char octal[8];
    for (unsigned char c : text) {
        // Every byte as a three-digit octal escape, which the shell's printf turns back into the
        // byte: ESC becomes \033.
        std::snprintf(octal, sizeof octal, "\\%03o", c);
        format += octal;
    }
    return "\"$(printf '" + format + "')\"";
}

// True when text is valid UTF-8 and holds no C0 control but the line ends, DEL or C1 control.
bool inert_on_a_terminal(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // C0 controls other than the newline, and DEL, make the text unsafe.
        if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length; 0x80 to 0xC1 give 0, a stray continuation or
        // overlong lead.
        const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // C2 followed by 80 to 9F is a C1 control encoded in UTF-8.
        if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
        for (std::size_t k = 1; k < length; ++k) {
            // Every byte after the lead must be a continuation byte, 10xxxxxx.
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

TEST(KaxoFrame, CraftedNamesAndValuesAreShownEscapedInEveryMessage) {
    const struct {
        std::string text;
        std::string shown;
    } crafted[] = {
        {"x\x1b]2;PWNED\x07", "x\\033]2;PWNED\\a"},
        {"\x1b]52;c;ZWNobyBwd25lZA\x07", "\\033]52;c;ZWNobyBwd25lZA\\a"},
        {"\x1b[2J", "\\033[2J"},
        {"\xc2\x9b" "31m", "\\302\\23331m"},
        {"\x9b" "31m", "\\23331m"},
        {"\xff\xc0\xaf", "\\377\\300\\257"},
    };
    // Each: a command line with the crafted text at @.
    const char* const commands[] = {
        "--@ 3", "3 @", "--view @ --png x.png 3", "--colours @ --ansi 3", "--fps @ --cast x.cast",
        "--gif x.gif --from @ --to 2", "--gif x.gif --from 1 --to @", "--gif x.gif --to @",
        "--png missing/@ 3", "--gif missing/@ --from 1 --to 1.1", "--cast missing/@ --fps 1",
    };
    temp_folder dir;
    for (const auto& c : crafted) {
        for (const std::string command : commands) {
            const std::size_t at = command.find('@');
            // The crafted text replaces the @ as one shell word.
            const std::string args = command.substr(0, at) + shell_bytes(c.text) + command.substr(at + 1);
            const run_result r = kaxo_frame(args, dir.path);
            EXPECT_NE(r.status, 0) << args;
            // Standard error must be inert on a terminal, and its first line must hold the escaped
            // form of the text.
            EXPECT_TRUE(inert_on_a_terminal(r.err)) << args << ": " << ::testing::PrintToString(r.err);
            EXPECT_NE(first_line(r.err).find(c.shown), std::string::npos) << args << ": " << first_line(r.err);
        }
    }
}

TEST(KaxoFrame, HelpAndVersionPrintAndEndWithStatusZeroOrOneWhenTheyCannotBeWritten) {
    // Each case: the command line, how standard output must begin, and the expected status.
    const struct {
        const char* args;
        const char* out;
        int status;
    } cases[] = {
        {"--help", "usage: kaxo-frame", 0},
        {"-h", "usage: kaxo-frame", 0},
        {"--png x.png --help", "usage: kaxo-frame", 0},  // wins over an incomplete request
        {"--version", "kaxo-frame 1.0.0\n", 0},
        {"-V --help", "kaxo-frame 1.0.0\n", 0},
        {"--help --fps 0", "", 2},  // a bad value is still an error
    };
    temp_folder dir;
    for (const auto& c : cases) {
        const run_result r = kaxo_frame(c.args, dir.path);
        EXPECT_EQ(r.status, c.status) << c.args << ": " << r.err;
        // rfind(c.out, 0) is 0 only when the output begins with c.out; an empty expectation always
        // matches.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.args << ": " << r.out;
        if (c.status != 0) continue;
        EXPECT_EQ(r.err, "") << c.args;
        // Standard output sent to /dev/full makes every write fail with "No space left on device".
        const run_result full = kaxo_frame(c.args, dir.path, "/dev/full");
        EXPECT_EQ(full.status, 1) << c.args;
        EXPECT_EQ(full.err, "kaxo-frame: cannot write standard output: No space left on device\n") << c.args;
    }
}

TEST(KaxoFrame, TakesPlainDecimalTimes) {
    temp_folder dir;
    // Six times, each printed as 50 lines.
    const run_result r = kaxo_frame("--cells 12 1e1 .5 5. 55 12e-0", dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6 * 50);
}

TEST(KaxoFrame, AFailedWriteStopsWithOneLineAndStatusOne) {
    std::string many;
    // 4096 more times of one second give many frames of output for the standard-output cases.
    for (int i = 0; i < 4096; ++i) many += " 1";
    const struct {
        const char* args;
        bool to_stdout;
    } cases[] = {
        {"--cells", true}, {"--ansi", true},
        {"--png /dev/full 3", false}, {"--gif /dev/full --from 1 --to 3", false}, {"--cast /dev/full --fps 1", false},
    };
    temp_folder dir;
    for (const auto& c : cases) {
        // The extra times go only to the exports to standard output; the file exports name
        // /dev/full as their file.
        const run_result r = kaxo_frame(std::string(c.args) + (c.to_stdout ? many : ""), dir.path, "/dev/full");
        EXPECT_EQ(r.status, 1) << c.args;
        EXPECT_EQ(r.err.rfind("kaxo-frame: cannot write ", 0), 0u) << c.args << ": " << r.err;
        // Exactly one newline in standard error: the one-line message.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.args << ": " << r.err;
    }
}

// The names in folder, sorted, apart from the captured output of kaxo_frame.
std::vector<std::string> folder_names(const std::string& folder) {
    std::vector<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr) return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        // Leaves out the entries for this folder and its parent and the files kaxo_frame captures
        // into.
        if (name != "." && name != ".." && name != "stdout" && name != "stderr") names.push_back(name);
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(KaxoFrame, AnExportThatFailsHalfWayLeavesNoPartialFile) {
    // A file size limit of 8 KiB (with its signal ignored) makes the writes past it fail.
    const char* const exports[] = {"--png out 3", "--gif out --from 1 --to 2", "--cast out --fps 1"};
    temp_folder dir;
    for (const char* args : exports) {
        // The shell ignores SIGXFSZ before lowering the file size limit, so writes past the limit
        // return an error instead of ending the process.
        const run_result r = kaxo_frame(args, dir.path, "", "trap '' XFSZ && ulimit -f 8");
        EXPECT_EQ(r.status, 1) << args;
        EXPECT_EQ(r.err.rfind("kaxo-frame: cannot write 'out': ", 0), 0u) << args << ": " << r.err;
        // An empty folder: neither "out" nor any temporary file remains.
        EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{}) << args << ": a partial file was left";
    }
}

TEST(KaxoFrame, AnInterruptedExportLeavesNoFileAndEndsByItsSignal) {
    const struct {
        std::vector<std::string> args;
        int signal_number;
    } cases[] = {
        {{"--cast", "out", "--fps", "1000"}, SIGINT},
        {{"--cast", "out", "--fps", "1000"}, SIGTERM},
        {{"--gif", "out", "--from", "0", "--to", "55", "--fps", "50"}, SIGINT},
        {{"--gif", "out", "--from", "0", "--to", "55", "--fps", "50"}, SIGTERM},
    };
    for (const auto& c : cases) {
        temp_folder dir;
        const std::string shown = ::testing::PrintToString(c.args) + " " + strsignal(c.signal_number);
        // The child runs kaxo-frame by execv, with no shell between, so the signal reaches
        // kaxo-frame itself.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            // _exit leaves the child without running the parent's test machinery.
            if (chdir(dir.path.c_str()) != 0) _exit(127);
            std::vector<char*> argv{const_cast<char*>("kaxo-frame")};
            for (const std::string& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(KAXO_BINARY_DIR "/kaxo-frame", argv.data());
            _exit(127);
        }
        // Mid-way: once the temporary file holds something (within 10 s).
        bool writing = false;
        // Polls up to 2000 times, 5 ms apart: about 10 s.
        for (int i = 0; i < 2000 && !writing; ++i) {
            const std::vector<std::string> names = folder_names(dir.path);
            // Mid-way means one file, not yet named "out", holding some bytes.
            writing = names.size() == 1 && names[0] != "out" && read_file(dir / names[0]).size() > 0;
            if (!writing) usleep(5000);
        }
        EXPECT_TRUE(writing) << shown;
        kill(child, c.signal_number);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // The process must end by the signal itself, not by an exit status.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << shown << ": status " << status;
        EXPECT_EQ(folder_names(dir.path), std::vector<std::string>{}) << shown;
    }
}

TEST(KaxoFrame, AnExportReplacesALinkAtItsNameAndGetsANewFilesMode) {
    const char* const exports[] = {"--png out 3", "--gif out --from 1 --to 1.2", "--cast out --fps 1"};
    temp_folder dir;
    for (const char* args : exports) {
        // Before each export, "out" becomes a symbolic link to "decoy", and the umask is set to
        // 027.
        const run_result r = kaxo_frame(args, dir.path, "", "echo decoy >decoy && ln -sf decoy out && umask 027");
        ASSERT_EQ(r.status, 0) << args << ": " << r.err;
        struct stat info {};
        ASSERT_EQ(lstat((dir / "out").c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode)) << args << ": the link was followed";
        // 0666 with umask 027 gives 0640.
        EXPECT_EQ(info.st_mode & 07777, 0640u) << args;
        // The link's target keeps its content.
        EXPECT_EQ(read_file(dir / "decoy"), "decoy\n") << args;
        const std::vector<std::string> names = folder_names(dir.path);
        EXPECT_EQ(names, (std::vector<std::string>{"decoy", "out"})) << args;
        // Removing "out" leaves the next export to meet a fresh link.
        std::remove((dir / "out").c_str());
    }
}

}  // namespace
