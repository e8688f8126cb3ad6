// Cell raster: FreeType glyphs of DejaVu Sans Mono inked into coloured cells.
#include "export/cell_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>

#include "export/view_grid.h"

namespace {

// Largest cell area accepted, that of still_cell (10 x 20); raster_open_font rejects metrics whose
// width times height is larger, so every coverage array below fits any accepted cell.
constexpr int max_cell_pixels = 10 * 20;
// Distinct characters cached at once: code page 437 has 256, a picture uses far fewer.
constexpr int glyph_cache_slots = 320;

// Ink of one character in one cell: 0 (none) to 255 (full) per pixel, row-major over the cell.
struct glyph_ink {
    // Character code looked up in the font; together with smooth it keys the cache.
    std::uint32_t glyph;
    bool smooth;
    std::uint8_t coverage[max_cell_pixels];
};

// Font state shared by every function here: open from a successful raster_open_font until
// raster_close_font, and metrics_in_use sets the cell size that all drawing uses.
FT_Library library = nullptr;
FT_Face face = nullptr;
cell_metrics metrics_in_use{};
int baseline = 0;  // pixel row of the base line inside a cell
glyph_ink cache[glyph_cache_slots];
// Number of filled cache slots; reset whenever the font or metrics change, because ink depends on
// both.
int cached = 0;

// Renders one character into ink, centred on the cell's advance and standing on the base line.
void render_ink(std::uint32_t glyph, bool smooth, glyph_ink& ink) {
    ink.glyph = glyph;
    ink.smooth = smooth;
    std::memset(ink.coverage, 0, sizeof ink.coverage);
    const FT_UInt index = FT_Get_Char_Index(face, glyph);
    // A character the font lacks gets no ink, so its cell shows only the bg colour.
    if (index == 0) return;
    const FT_Int32 flags = FT_LOAD_RENDER | (smooth ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(face, index, flags) != 0) return;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advance is in 26.6 fixed point, so shifting by 6 gives whole pixels; e.g. an 8-pixel
    // advance in a 10-pixel cell shifts the glyph right by 1.
    const int advance = static_cast<int>(slot->advance.x >> 6);
    const int left = (metrics_in_use.width - advance) / 2 + slot->bitmap_left;
    // bitmap_top is the height of the bitmap's top above the base line, so this gives the cell row
    // of its first line.
    const int top = baseline - slot->bitmap_top;
    for (int y = 0; y < static_cast<int>(bitmap.rows); ++y) {
        const int py = top + y;
        // Ink outside the cell is dropped rather than spilling into neighbouring cells.
        if (py < 0 || py >= metrics_in_use.height) continue;
        const unsigned char* row = bitmap.buffer + y * bitmap.pitch;
        for (int x = 0; x < static_cast<int>(bitmap.width); ++x) {
            const int px = left + x;
            if (px < 0 || px >= metrics_in_use.width) continue;
            const bool mono = bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
            // Mono bitmaps pack 8 pixels per byte, most significant bit first: x = 10 reads byte
            // 1, bit 5, and a set bit becomes full ink 255.
            const int value = mono ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
            ink.coverage[py * metrics_in_use.width + px] = static_cast<std::uint8_t>(value);
        }
    }
}

// Linear search of the cache; when it is full, each new character overwrites the last slot, so the
// first 319 stay cached and the reference is good only until the next miss.
const glyph_ink& ink_of(std::uint32_t glyph, bool smooth) {
    for (int i = 0; i < cached; ++i) {
        if (cache[i].glyph == glyph && cache[i].smooth == smooth) return cache[i];
    }
    const int slot = cached < glyph_cache_slots ? cached++ : glyph_cache_slots - 1;
    render_ink(glyph, smooth, cache[slot]);
    return cache[slot];
}

void fill_cell(raster_image& image, int x0, int y0, int height, const unsigned char* rgb) {
    for (int y = y0; y < y0 + height; ++y) {
        std::uint8_t* p = image.rgb + (static_cast<std::size_t>(y) * image.width + x0) * 3;
        for (int x = 0; x < metrics_in_use.width; ++x, p += 3) std::memcpy(p, rgb, 3);
    }
}

void draw_cell(raster_image& image, const terminal_cell& cell, int x0, int y0, bool smooth) {
    unsigned char fg[3];
    unsigned char bg[3];
    colour_rgb(cell.fg, fg);
    colour_rgb(cell.bg, bg);
    // Half blocks are filled exactly, not inked from the font: a 16-pixel cell gets 8 rows of fg
    // and 8 of bg, and an odd height gives the extra row to bg.
    if (cell.character == upper_half_block) {
        const int upper = metrics_in_use.height / 2;
        fill_cell(image, x0, y0, upper, fg);
        fill_cell(image, x0, y0 + upper, metrics_in_use.height - upper, bg);
        return;
    }
    fill_cell(image, x0, y0, metrics_in_use.height, bg);
    if (cell.character == 0x20) return;
    const glyph_ink& ink = ink_of(cell.character, smooth);
    for (int y = 0; y < metrics_in_use.height; ++y) {
        std::uint8_t* p = image.rgb + (static_cast<std::size_t>(y0 + y) * image.width + x0) * 3;
        for (int x = 0; x < metrics_in_use.width; ++x, p += 3) {
            const int a = ink.coverage[y * metrics_in_use.width + x];
            // Bare pixels keep the bg already filled in.
            if (a == 0) continue;
            for (int k = 0; k < 3; ++k) {
                // Integer mix with rounding: exact fg at full ink, exact bg at none.
                p[k] = static_cast<std::uint8_t>((fg[k] * a + bg[k] * (255 - a) + 127) / 255);
            }
        }
    }
}

}  // namespace

const char* raster_open_font(const cell_metrics& metrics) {
    raster_close_font();
    // Height of at least 2 keeps both halves of a half block non-empty.
    if (metrics.width * metrics.height > max_cell_pixels || metrics.width < 1 || metrics.height < 2) {
        return "cell size out of range";
    }
    if (FT_Init_FreeType(&library) != 0) return "cannot start FreeType";
    if (FT_New_Face(library, cell_font_path, 0, &face) != 0) {
        // Each failure after FreeType starts releases it again, leaving no font open.
        raster_close_font();
        return "cannot load the font /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf (fonts-dejavu-core)";
    }
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(metrics.font_pixels)) != 0) {
        raster_close_font();
        return "cannot size the font";
    }
    metrics_in_use = metrics;
    // Centre the font's ascent + descent in the cell and stand the characters on its base line.
    const int ascent = static_cast<int>(face->size->metrics.ascender >> 6);
    const int descent = static_cast<int>(-face->size->metrics.descender >> 6);
    // Centres the font's line box: for a 20-pixel cell with ascent 15 and descent 4, baseline =
    // (20 - 19) / 2 + 15 = 15.
    baseline = (metrics.height - ascent - descent) / 2 + ascent;
    cached = 0;
    return nullptr;
}

// Needs a font opened by raster_open_font; the image's size follows the grid and the metrics in
// use, and cells are read row-major.
void raster_grid(const terminal_grid& grid, bool smooth, raster_image& image) {
    image.width = grid.columns * metrics_in_use.width;
    image.height = grid.rows * metrics_in_use.height;
    for (int row = 0; row < grid.rows; ++row) {
        for (int column = 0; column < grid.columns; ++column) {
            draw_cell(image, grid.cells[column + row * grid.columns], column * metrics_in_use.width,
                      row * metrics_in_use.height, smooth);
        }
    }
}

void raster_close_font() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
    face = nullptr;
    library = nullptr;
    cached = 0;
}
