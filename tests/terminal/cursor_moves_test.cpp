// Cursor moves: the path search over looked-up prices picks, for every pair of places, the very path
// (same steps, same cost) that a plain search pricing each sequence from its digits picks.
#include "terminal/cursor_moves.h"

#include <gtest/gtest.h>

#include "terminal/terminal_text.h"

namespace {

// The plain search: every candidate priced from decimal_digits, offered in a fixed order, a later
// one taken only when strictly cheaper.
struct plain_search {
    byte_costs costs;
    // When null, forward moves never consider resending the cells in between.
    const resend_pricer* pricer;
    int columns;

    // Prices ESC, '[', a count and a final byte, with escape cost e; a count of 1 is left out, so
    // n=1 costs e+2 and n=20 costs e+4.
    int counted(int n) const { return costs.escape + 2 + (n == 1 ? 0 : decimal_digits(n)); }
    // A single row is priced as an escape plus one byte, with no '[' or count.
    int rows(int n) const { return n == 1 ? costs.escape + 1 : counted(n); }
    // Parameters are one-based, so v=9 is written as 10 and costs e+4; v=0 leaves the parameter
    // out.
    int absolute(int v) const { return costs.escape + 2 + (v == 0 ? 0 : decimal_digits(v + 1)); }
    int position(int row, int column) const {
        if (row == 0 && column == 0) return costs.escape + 2;
        // Example: row 8, column 25 is written as 9;26, costing e+2+1+1+2 = e+6.
        return costs.escape + 2 + decimal_digits(row + 1) + (column > 0 ? 1 + decimal_digits(column + 1) : 0);
    }

    struct step {
        horizontal_step kind;
        int cost;
    };
    step horizontal(int x, cursor_place to, int bound) const {
        // Any real candidate beats this sentinel. So from the pending-wrap place (x == columns)
        // the only exits are carriage return or absolute column.
        step best{horizontal_step::none, 1 << 29};
        if (x < columns) {
            if (x == to.column) return {horizontal_step::none, 0};
            if (to.column > x) {
                const int n = to.column - x;
                best = {horizontal_step::forward, counted(n)};
                // The pricer is asked only when the resend could beat both the budget and the
                // forward step; a negative answer means no resend is possible.
                if (pricer != nullptr && n < bound && n < best.cost) {
                    const int cost = pricer->price(pricer->context, to.row, x, to.column);
                    if (cost >= 0 && cost < best.cost) best = {horizontal_step::resend, cost};
                }
            } else {
                const int n = x - to.column;
                // Ties go to backspaces.
                best = n * costs.control <= counted(n) ? step{horizontal_step::backspaces, n * costs.control}
                                                       : step{horizontal_step::back, counted(n)};
            }
        }
        // A later candidate replaces the earlier one only when strictly cheaper, so earlier
        // candidates win ties.
        if (to.column == 0 && costs.control < best.cost) best = {horizontal_step::carriage_return, costs.control};
        if (absolute(to.column) < best.cost) best = {horizontal_step::to_column, absolute(to.column)};
        return best;
    }

    static void offer(cursor_path& best, vertical_step vertical, int spent, int x, step h) {
        if (spent + h.cost < best.cost) best = {false, vertical, h.kind, x, spent + h.cost};
    }

    cursor_path path(cursor_place from, cursor_place to) const {
        if (from.row == to.row && from.column == to.column) {
            return {false, vertical_step::none, horizontal_step::none, from.column, 0};
        }
        // Full position is the fallback that every other path must strictly undercut.
        cursor_path best{true, vertical_step::none, horizontal_step::none, 0, position(to.row, to.column)};
        // An unknown cursor, with a negative place, can only be placed absolutely.
        if (from.row < 0 || from.column < 0) return best;
        if (from.row == to.row) {
            offer(best, vertical_step::none, 0, from.column, horizontal(from.column, to, best.cost));
            return best;
        }
        const int down = to.row - from.row;
        const int vertical = rows(down > 0 ? down : -down);
        // Next line downward costs the same as moving down, so one row is e+1, while previous line
        // always takes a counted sequence.
        const int line = down > 0 ? vertical : counted(-down);
        const int to_row = absolute(to.row);
        // Budget for the horizontal part after the cheaper of the two vertical moves that keep the
        // column, so the resend pricer is asked only when it could still beat full position.
        const step same = horizontal(from.column, to, best.cost - (vertical < to_row ? vertical : to_row));
        // Next line and previous line land in column 0, so the horizontal part starts there.
        const step first = horizontal(0, to, best.cost - line);
        // The order of offers fixes the tie-breaks: relative vertical, then next or previous line,
        // then absolute row. Example: (7,20) to (8,25) costs e+1 to move down plus e+3 to go
        // forward, 2e+4, against e+6 for full position, so it wins only when e is below 2.
        offer(best, down > 0 ? vertical_step::down : vertical_step::up, vertical, from.column, same);
        offer(best, down > 0 ? vertical_step::next_line : vertical_step::previous_line, line, 0, first);
        offer(best, vertical_step::to_row, to_row, from.column, same);
        return best;
    }
};

// A resend price that varies with the place: cheap, dear or impossible, so that resends win, tie
// and lose against the forward step.
int varied_price(const void*, int row, int from_column, int to_column) {
    const int kind = (row * 7 + from_column * 3 + to_column) % 4;
    // Kind 0 makes a resend impossible; kinds 1 to 3 cost the distance plus 0, 1 or 2.
    if (kind == 0) return -1;
    return to_column - from_column + kind - 1;
}

TEST(CursorMoves, LookedUpPricesChooseThePathOfThePlainSearchForEveryPairOfPlaces) {
    // Rows on both sides of each change in digit count; every column of a grid wider than 99, and
    // its pending-wrap place; unknown places.
    const int rows[] = {0, 1, 2, 8, 9, 10, 98, 99, 100, 255};
    constexpr int columns = 104;
    const byte_costs pricings[] = {raw_byte_costs, {6, 2, 2}, {1, 4, 1}};
    const resend_pricer varied{varied_price, nullptr};
    const resend_pricer* const pricers[] = {nullptr, &varied};
    for (const byte_costs& costs : pricings) {
        // Looked-up prices for these costs, in the form cheapest_path takes them.
        const move_prices& prices = move_prices_of(costs);
        for (const resend_pricer* pricer : pricers) {
            const plain_search plain{costs, pricer, columns};
            int mismatches = 0;
            for (int from_row : rows) {
                // Column -1 stands for an unknown cursor and column `columns` for the pending-wrap
                // place past the last column.
                for (int from_column = -1; from_column <= columns; ++from_column) {
                    for (int to_row : rows) {
                        for (int to_column = 0; to_column < columns; ++to_column) {
                            // An unknown place is negative in both row and column, whatever row
                            // the loop is on.
                            const cursor_place from{from_column < 0 ? -1 : from_row, from_column};
                            const cursor_place to{to_row, to_column};
                            const cursor_path want = plain.path(from, to);
                            const cursor_path got = cheapest_path(from, to, columns, prices, pricer);
                            // The column the horizontal step starts from matters only when the
                            // path is not a full position.
                            const bool same = got.full_position == want.full_position &&
                                              got.vertical == want.vertical && got.horizontal == want.horizontal &&
                                              got.cost == want.cost &&
                                              (got.full_position || got.from_column == want.from_column);
                            // Only the first five mismatches per pricing and pricer are reported,
                            // but every one is counted.
                            if (!same && ++mismatches <= 5) {
                                ADD_FAILURE() << "costs " << costs.escape << "/" << costs.control << " pricer "
                                              << (pricer != nullptr) << ": (" << from.row << ", " << from.column
                                              << ") -> (" << to_row << ", " << to_column << ") cost " << got.cost
                                              << ", plain search " << want.cost;
                            }
                        }
                    }
                }
            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

}  // namespace
