// Glow strokes: soft capsules of coverage around segments and curves, mixed into colour_buffer.
#include "primitives/glow.h"

#include <cmath>

#include "primitives/vector.h"
#include "shading/render_buffers.h"

glow_transform stroke_transform;

namespace {

// Slope that stands in for the infinite slope of a vertical (or zero-length) segment.
constexpr double vertical_slope = 1000000.0;

// A curve is drawn as this many segments of this width (cells).
constexpr int curve_segments = 7;
constexpr float curve_width = 0.8f;

// Screen edge of a segment box to a whole cell: <= 0 gives 0, >= limit gives limit, else
// truncated. NaN goes to 0 so that no invalid value reaches the conversion.
int whole_cell(float v, int limit) {
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(limit)) return limit;
    return static_cast<int>(v);
}

// Scan bound: truncated toward zero, then below 1 gives 0 and above limit - 1 gives limit.
// The comparisons happen before the conversion, which is the same map and keeps it defined
// for any width.
int scan_bound(double v, int limit) {
    if (!(v >= 1.0)) return 0;
    if (v >= limit) return limit;
    return static_cast<int>(v);
}

double clamp_to(double v, float low, float high) {
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

// A divisor fixed for a whole scan. When it is a power of two, the product with its inverse is the
// very same double as the quotient (both are the exact result, rounded once), and a product is
// much cheaper than a division.
struct divisor {
    double value, inverse;
    bool power_of_two;
};

divisor make_divisor(double v) {
    int exponent = 0;
    const double inverse = 1.0 / v;
    const bool power = std::isnormal(v) && std::isnormal(inverse) && std::frexp(v, &exponent) == 0.5;
    return {v, inverse, power};
}

double divide(double x, const divisor& d) { return d.power_of_two ? x * d.inverse : x / d.value; }

// Falloff of a cell at distance d (cells) from a stroke of the given width: 1 / (1 + (d/w)^6).
float coverage(float d, const divisor& width) {
    const double r = divide(d, width);
    return static_cast<float>(1.0 / (1.0 + r * r * r * r * r * r));
}

}  // namespace

void draw_glow_segment(float x0, float y0, float x1, float y1, float width) {
    // Screen space (cells, rows downwards).
    const glow_transform t = stroke_transform;
    const double scale = t.scale;
    const float sx0 = static_cast<float>(t.x_origin + scale * x0);
    const float sy0 = static_cast<float>(t.y_origin + scale * y0);
    const float sx1 = static_cast<float>(t.x_origin + scale * x1);
    const float sy1 = static_cast<float>(t.y_origin + scale * y1);

    // Line y = k x + b through the end points. Double keeps the foot point of a vertical
    // segment (slope 1e6, intercept in the tens of millions) within a cell.
    const double k = sx0 == sx1 ? vertical_slope
                                : (static_cast<double>(sy0) - sy1) / (static_cast<double>(sx0) - sx1);
    const double b = sy0 - k * sx0;

    const float xmin = min_f(sx0, sx1);
    const float xmax = max_f(sx0, sx1);
    const float ymin = min_f(sy0, sy1);
    const float ymax = max_f(sy0, sy1);

    // The scan reaches 2 * width beyond the segment's whole-cell box.
    const double margin = 2.0 * width;
    const int first_column = scan_bound(whole_cell(xmin, screen_columns) - margin, screen_columns);
    const int last_column = scan_bound(whole_cell(xmax, screen_columns) + margin, screen_columns);
    const int first_row = scan_bound(whole_cell(ymin, screen_rows) - margin, screen_rows);
    const int last_row = scan_bound(whole_cell(ymax, screen_rows) + margin, screen_rows);

    const divisor k2_plus_1 = make_divisor(k * k + 1.0);
    const divisor width_divisor = make_divisor(width);
    for (int i = first_column; i <= last_column; ++i) {
        for (int j = first_row; j <= last_row; ++j) {
            // Foot of the perpendicular from the cell point (i, j), clamped into the box: the
            // line is monotonic, so this is the segment's nearest point.
            const double foot_x = divide(i + k * (j - b), k2_plus_1);
            const double foot_y = k * foot_x + b;
            const double ex = i - clamp_to(foot_x, xmin, xmax);
            const double ey = j - clamp_to(foot_y, ymin, ymax);
            const float d = static_cast<float>(std::sqrt(ex * ex + ey * ey));
            const float g = coverage(d, width_divisor);
            float &glow = glow_buffer[buffer_index(i, j)];
            if (g >= glow) glow = g;
        }
    }
}

// The curve P(t) = P0 + A (t^2 - 1) + B (t - 1) passes P0 at t = 1, P1 at t = 4 and P2 at t = 8;
// it is drawn as the chords between t = 1, 2, ..., 8.
void draw_glow_curve(float x0, float y0, float x1, float y1, float x2, float y2) {
    const float ax = static_cast<float>((3.0 * (static_cast<double>(x2) - x0) -
                                         7.0 * (static_cast<double>(x1) - x0)) / 84.0);
    const float ay = static_cast<float>((3.0 * (static_cast<double>(y2) - y0) -
                                         7.0 * (static_cast<double>(y1) - y0)) / 84.0);
    const float bx = static_cast<float>(((static_cast<double>(x1) - x0) - 15.0 * ax) / 3.0);
    const float by = static_cast<float>(((static_cast<double>(y1) - y0) - 15.0 * ay) / 3.0);

    float qx = x0;
    float qy = y0;
    for (int step = 2; step <= curve_segments + 1; ++step) {
        // Points in single precision, as float operations left to right.
        const float t = static_cast<float>(step);
        const float px = x0 + ax * (t * t - 1.0f) + bx * (t - 1.0f);
        const float py = y0 + ay * (t * t - 1.0f) + by * (t - 1.0f);
        draw_glow_segment(qx, qy, px, py, curve_width);
        qx = px;
        qy = py;
    }
}

void blend_glow(float red, float green, float blue) {
    for (int column = 0; column < screen_columns; ++column) {
        for (int row = 0; row < screen_rows; ++row) {
            const int cell = buffer_index(column, row);
            const double g = glow_buffer[cell];
            const double keep = 1.0 - g;
            glow_buffer[cell] = 0.0f;
            colour &c = colour_buffer[cell];
            c.red = static_cast<float>(red * g + c.red * keep);
            c.green = static_cast<float>(green * g + c.green * keep);
            c.blue = static_cast<float>(blue * g + c.blue * keep);
        }
    }
}
