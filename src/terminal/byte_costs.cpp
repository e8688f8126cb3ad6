// Byte costs: prices a piece of the frame encoder's output byte by byte.
#include "terminal/byte_costs.h"

int priced_text_cost(const byte_costs& costs, const char* begin, const char* end) {
    int cost = 0;
    for (const char* p = begin; p < end; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c == 0x1B) {
            cost += costs.escape;
        } else if (c < 0x20) {
            cost += costs.control;
        } else if (c == '"' || c == '\\') {
            cost += costs.quote;
        } else {
            cost += 1;
        }
    }
    return cost;
}
