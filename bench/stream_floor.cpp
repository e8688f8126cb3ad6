// Stream floor: a lower bound on the bytes any stream needs to bring a block-view frame to the terminal.
//
// A stream is made of glyphs (every changed cell written at least once), SGRs naming exact colours
// and cursor steps (CUP, CUU, CUD, CUF, CUB, CNL, CPL, CHA, VPA, IND, RI, NEL, BS, CR). Its bytes
// are at least the sum of three floors, each over a relaxation of what the stream must do:
// - glyphs: each changed cell in its cheapest form (a cell of one colour as a space);
// - colours: a cell of two colours is written while the pen holds both, in either role, so each
//   such pair is the pen at some time, and the SGR that makes it so names at least one of the two.
//   A colour that only one-colour cells need, and no pair holds, is named at least once, at least
//   as the second colour of an SGR. The pen a frame starts with may already hold what it needs;
// - moves: each changed cell is written right after a glyph of its own or the frame's start.
//   Between the two come at least the cheapest cursor steps (passing over cells by writing them
//   again costs a byte a column at least), and, when the two cells share no pen, an SGR. The
//   cheapest such assignment is bounded below by a feasible dual: each cell's cheapest way in,
//   then each glyph's least surplus over those; an SGR beyond those the colour floor counts is
//   priced at lambda, from 0 to the cheapest SGR, and the best lambda is kept.
#include "stream_floor.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench_layouts.h"
#include "scenes/schedule.h"
#include "scenes/show_times.h"
#include "shading/render_buffers.h"
#include "terminal/cursor_moves.h"
#include "terminal/frame_encoder.h"
#include "terminal/terminal_text.h"

namespace {

constexpr int rate = 60;
constexpr int frames = static_cast<int>(show_end) * rate + 1;
constexpr int columns = 80;
constexpr int rows = 25;
constexpr int cells = columns * rows;
// Cursor places: every cell and the pending wrap after each row's last column.
constexpr int place_columns = columns + 1;
constexpr int places = rows * place_columns;
constexpr int far = 1 << 12;  // beyond any cheapest way between two places

const byte_costs& costs = raw_byte_costs;

// Least bytes of cursor steps (and cells written again) from a place to a cell: [place][cell].
std::int16_t least_steps[places][cells];

// Working rows of the dual: [1 + changed cell before, or 0 for the frame's start][changed cell].
std::int16_t way_in[cells + 1][cells];
unsigned char share_pen[cells + 1][cells];

terminal_grid grid, shown;
terminal_screen screen;
char encoded[frame_encoding_capacity];

int changed_cells[cells];
long sent_bytes[frames], floor_bytes[frames];
double glyph_total, colour_total, move_total;

int place_of(int row, int column) { return row * place_columns + column; }

// One place's single steps, each to `relax(cost, row, column)`; the stepping rules are those of
// cheapest_path: from the pending wrap only steps that set the column.
template <typename F>
void for_each_step(const move_prices& p, int r, int x, F relax) {
    for (int r2 = 0; r2 < rows; ++r2) {
        if (r2 == r) continue;
        const int n = r2 > r ? r2 - r : r - r2;
        relax(std::min(p.rows[n], p.absolute[r2]), r2, x);       // CUD, CUU, IND, RI, VPA
        relax(r2 > r ? p.rows[n] : p.counted[n], r2, 0);        // NEL, CNL, CPL
    }
    relax(p.costs.control, r, 0);                                // CR
    for (int x2 = 0; x2 < columns; ++x2) relax(p.absolute[x2], r, x2);  // CHA
    if (x == columns) return;
    relax(1, r, x + 1);  // the cell under the cursor written again
    for (int x2 = x + 1; x2 < columns; ++x2) relax(p.counted[x2 - x], r, x2);
    for (int x2 = 0; x2 < x; ++x2) relax(std::min((x - x2) * p.costs.control, p.counted[x - x2]), r, x2);
}

// Fills least_steps by a shortest-path search from each place, level by level of cost (every step
// costs at least a byte); a CUP reaches any cell from anywhere.
void fill_least_steps(const move_prices& p) {
    static int dist[places];
    for (int from = 0; from < places; ++from) {
        int most = 0;
        for (int r = 0; r < rows; ++r) {
            for (int x = 0; x < place_columns; ++x) {
                dist[place_of(r, x)] = x < columns ? position_cost(p, {r, x}) : far;
                if (x < columns) most = std::max(most, dist[place_of(r, x)]);
            }
        }
        dist[from] = 0;
        for (int level = 0; level <= most; ++level) {
            for (int k = 0; k < places; ++k) {
                if (dist[k] != level) continue;
                for_each_step(p, k / place_columns, k % place_columns, [&](int cost, int r2, int x2) {
                    int& d = dist[place_of(r2, x2)];
                    d = std::min(d, level + cost);
                });
            }
        }
        for (int c = 0; c < cells; ++c) {
            least_steps[from][c] = static_cast<std::int16_t>(dist[place_of(c / columns, c % columns)]);
        }
    }
}

bool one_colour(const terminal_cell& c) { return c.fg == any_colour; }

// Whether one pen writes both cells: a pair in either role, or one colour among the other's.
bool pen_for_both(const terminal_cell& a, const terminal_cell& b) {
    if (one_colour(a) && one_colour(b)) return true;
    if (one_colour(a)) return a.bg == b.fg || a.bg == b.bg;
    if (one_colour(b)) return b.bg == a.fg || b.bg == a.bg;
    return (a.fg == b.fg && a.bg == b.bg) || (a.fg == b.bg && a.bg == b.fg);
}

// An SGR naming one colour in its shorter role, and what a second colour adds to one.
int naming(terminal_colour c) { return std::min(colour_parameter_bytes(c, false), colour_parameter_bytes(c, true)); }
int sgr_naming(terminal_colour c) { return costs.escape + 2 + naming(c); }
int second_naming(terminal_colour c) { return naming(c) + 1; }

struct colour_floor {
    long bytes;
    int sgrs;         // SGRs counted in bytes, at most
    int cheapest_sgr;
};

colour_floor colours_needed(int count) {
    static std::uint64_t pairs[cells];
    static terminal_colour singles[cells], paired[2 * cells];
    int pair_count = 0, single_count = 0;
    for (int k = 0; k < count; ++k) {
        const terminal_cell& c = grid.cells[changed_cells[k]];
        if (one_colour(c)) {
            singles[single_count++] = c.bg;
        } else {
            const terminal_colour lo = std::min(c.fg, c.bg), hi = std::max(c.fg, c.bg);
            pairs[pair_count++] = static_cast<std::uint64_t>(lo) << 32 | hi;
        }
    }
    std::sort(pairs, pairs + pair_count);
    pair_count = static_cast<int>(std::unique(pairs, pairs + pair_count) - pairs);
    std::sort(singles, singles + single_count);
    single_count = static_cast<int>(std::unique(singles, singles + single_count) - singles);
    colour_floor f{0, 0, far};
    int dearest_pair = 0;
    for (int k = 0; k < pair_count; ++k) {
        const terminal_colour lo = static_cast<terminal_colour>(pairs[k] >> 32), hi = static_cast<terminal_colour>(pairs[k]);
        paired[2 * k] = lo;
        paired[2 * k + 1] = hi;
        const int cost = std::min(sgr_naming(lo), sgr_naming(hi));
        f.bytes += cost;
        dearest_pair = std::max(dearest_pair, cost);
        f.cheapest_sgr = std::min(f.cheapest_sgr, cost);
    }
    std::sort(paired, paired + 2 * pair_count);
    int dearest_single = 0, next_single = 0;
    for (int k = 0; k < single_count; ++k) {
        f.cheapest_sgr = std::min(f.cheapest_sgr, sgr_naming(singles[k]));
        if (std::binary_search(paired, paired + 2 * pair_count, singles[k])) continue;
        const int cost = second_naming(singles[k]);
        f.bytes += cost;
        ++f.sgrs;
        if (cost > dearest_single) {
            next_single = dearest_single;
            dearest_single = cost;
        } else {
            next_single = std::max(next_single, cost);
        }
    }
    f.sgrs += pair_count;
    f.bytes -= std::max(dearest_pair, dearest_single + next_single);  // what the starting pen may hold
    return f;
}

// Fills the dual's rows for the count changed cells: way_in from the frame's start costs nothing.
void fill_ways_in(int count) {
    for (int c = 0; c < count; ++c) {
        way_in[0][c] = 0;
        share_pen[0][c] = 1;
    }
    for (int p = 0; p < count; ++p) {
        const int before = changed_cells[p];
        const int after = place_of(before / columns, before % columns + 1);
        for (int c = 0; c < count; ++c) {
            way_in[p + 1][c] = c == p ? static_cast<std::int16_t>(far) : least_steps[after][changed_cells[c]];
            share_pen[p + 1][c] = pen_for_both(grid.cells[before], grid.cells[changed_cells[c]]) ? 1 : 0;
        }
    }
}

// The dual's bound on moves plus lambda for each SGR beyond the colour floor's, less lambda times
// the SGRs the colour floor counts, best over lambda.
long moves_needed(int count, const colour_floor& colours) {
    static int in[cells];
    long best = 0;
    for (int lambda = 0; lambda <= colours.cheapest_sgr && lambda < far; ++lambda) {
        for (int c = 0; c < count; ++c) in[c] = far;
        for (int p = 1; p <= count; ++p) {
            for (int c = 0; c < count; ++c) {
                in[c] = std::min(in[c], way_in[p][c] + (share_pen[p][c] ? 0 : lambda));
            }
        }
        long sum = 0;
        int most_in = 0;
        for (int c = 0; c < count; ++c) {
            sum += in[c];
            most_in = std::max(most_in, in[c]);
        }
        sum -= most_in;  // the start, which reaches any cell for nothing, goes to one of them
        int most_surplus = 0;
        for (int p = 1; p <= count; ++p) {
            int surplus = far;
            for (int c = 0; c < count; ++c) {
                surplus = std::min(surplus, way_in[p][c] + (share_pen[p][c] ? 0 : lambda) - in[c]);
            }
            sum += surplus;
            most_surplus = std::max(most_surplus, surplus);
        }
        sum -= most_surplus;  // the last glyph written has nothing after it
        best = std::max(best, sum - static_cast<long>(lambda) * colours.sgrs);
    }
    return best;
}

long frame_floor() {
    int count = 0;
    long glyphs = 0;
    for (int i = 0; i < cells; ++i) {
        if (grid.cells[i] == shown.cells[i]) continue;
        changed_cells[count++] = i;
        glyphs += one_colour(grid.cells[i]) ? 1 : character_cost(costs, grid.cells[i].character, terminal_charset::utf8);
    }
    if (count == 0) return 0;
    const colour_floor colours = colours_needed(count);
    fill_ways_in(count);
    const long moves = moves_needed(count, colours);
    glyph_total += static_cast<double>(glyphs);
    colour_total += static_cast<double>(colours.bytes);
    move_total += static_cast<double>(moves);
    return glyphs + colours.bytes + moves;
}

long median_of(long* values, int n) {
    std::sort(values, values + n);
    return values[(n - 1) / 2];
}

double mean_of(const long* values, int n) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += static_cast<double>(values[k]);
    return sum / n;
}

const bench_layout& block_layout() {
    for (const bench_layout& v : bench_layouts) {
        if (v.view == picture_view::blocks && v.colours == colour_mode::truecolor) return v;
    }
    return bench_layouts[0];
}

}  // namespace

int print_block_floor() {
    const bench_layout& v = block_layout();
    fill_least_steps(move_prices_of(costs));
    terminal_screen_forget(screen);
    int counted = 0, below = 0;
    for (int k = 0; k < frames; ++k) {
        draw_frame_at(static_cast<float>(k) / static_cast<float>(rate));
        build_view_grid(char_plane, attr_plane, v.view, v.colours, terminal_charset::utf8, columns, rows, grid);
        const long sent = static_cast<long>(
            encode_frame(grid, terminal_charset::utf8, screen, encoded, frame_order::shorter, costs));
        if (k > 0) {  // the first frame clears the screen and draws everything
            const long floor = frame_floor();
            below += sent < floor ? 1 : 0;
            sent_bytes[counted] = sent;
            floor_bytes[counted] = floor;
            ++counted;
        }
        shown = grid;
    }
    std::printf("Block view, 24-bit colour, %d fps, %d x %d, frames 1 to %d (bytes per frame):\n", rate, columns,
                rows, frames - 1);
    std::printf("  sent   median %ld, mean %.0f\n", median_of(sent_bytes, counted), mean_of(sent_bytes, counted));
    std::printf("  floor  median %ld, mean %.0f (characters %.0f, colours %.0f, moves %.0f)\n",
                median_of(floor_bytes, counted), mean_of(floor_bytes, counted), glyph_total / counted,
                colour_total / counted, move_total / counted);
    std::printf("  frames sent in fewer bytes than the floor: %d\n", below);
    return below == 0 && std::fflush(stdout) == 0 ? 0 : 1;
}
