// Vector helpers and the lattice rotation: guards, double intermediates, quarter turns.
#include <gtest/gtest.h>

#include <cmath>

#include "primitives/vector.h"

namespace {

// A tolerance of 0 makes each check exact, which ComponentWiseOperations relies on.
void expect_vec_near(vec3 got, vec3 want, float tolerance) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

// The zero vector has no length to divide by, so the test requires it back unchanged.
TEST(Vector, NormalizeKeepsTheZeroVectorAndScalesOthersToUnitLength) {
    const vec3 zero = vec_normalize({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    EXPECT_EQ(zero.z, 0.0f);
    // A 3-4-5 triangle has length exactly 5, so the components must come out as the floats 0.6 and
    // 0.8 exactly; the distance check uses the same triangle, (3, 4, 0) apart.
    const vec3 unit = vec_normalize({3.0f, 4.0f, 0.0f});
    EXPECT_EQ(unit.x, 0.6f);
    EXPECT_EQ(unit.y, 0.8f);
    EXPECT_EQ(unit.z, 0.0f);
    EXPECT_EQ(vec_distance({1.0f, 2.0f, 3.0f}, {4.0f, 6.0f, 3.0f}), 5.0f);
}

TEST(Vector, SumsAndProductsAreFormedInDouble) {
    // Squares that overflow a float still give a finite length.
    EXPECT_FLOAT_EQ(vec_length({3e20f, 4e20f, 0.0f}), 5e20f);
    // (1 + 2^-12)^2 - (1 + 2^-11) = 2^-24, which a float product would round away.
    const float a = 1.0f + std::ldexp(1.0f, -12);
    const float b = 1.0f + std::ldexp(1.0f, -11);
    EXPECT_EQ(vec_dot({a, b, 0.0f}, {a, -1.0f, 0.0f}), std::ldexp(1.0f, -24));
}

TEST(Vector, ComponentWiseOperations) {
    const vec3 u{1.0f, -2.0f, 3.5f};
    const vec3 v{0.5f, 4.0f, -1.0f};
    expect_vec_near(vec_sub(u, v), {0.5f, -6.0f, 4.5f}, 0.0f);
    EXPECT_EQ(vec_dot(u, v), 0.5f - 8.0f - 3.5f);
    EXPECT_EQ(square(-3.0f), 9.0f);
}

TEST(Vector, ScalarGuardsAndOrder) {
    // Both signed zeros must become guard_epsilon, while any other value passes through unchanged.
    EXPECT_EQ(guard_zero(0.0f), guard_epsilon);
    EXPECT_EQ(guard_zero(-0.0f), guard_epsilon);
    EXPECT_EQ(guard_zero(2.0f), 2.0f);
    EXPECT_EQ(min_f(1.0f, 2.0f), 1.0f);
    EXPECT_EQ(min_f(2.0f, 1.0f), 1.0f);
    EXPECT_EQ(max_f(1.0f, 2.0f), 2.0f);
    EXPECT_EQ(max_f(2.0f, 1.0f), 2.0f);
    // Equal arguments check that the tie case still returns that value.
    EXPECT_EQ(min_f(1.5f, 1.5f), 1.5f);
    EXPECT_EQ(max_f(1.5f, 1.5f), 1.5f);
}

struct turn_case {
    const char *name;
    float a, b, c;
    vec3 point, expected;
};

TEST(Rotation, TurnsAboutXThenYThenZ) {
    // acos(0) in double is a quarter turn, rounded once to float.
    const float quarter = static_cast<float>(std::acos(0.0));
    const turn_case cases[] = {
        {"none", 0.0f, 0.0f, 0.0f, {1.5f, -2.0f, 3.0f}, {1.5f, -2.0f, 3.0f}},
        {"about x", quarter, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {"about y", 0.0f, quarter, 0.0f, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
        {"about z", 0.0f, 0.0f, quarter, {1.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}},
        {"mixed", 0.3f, 1.1f, -0.7f, {1.0f, 0.0f, 0.0f}, {0.34693f, 0.29221f, -0.89121f}},
        // +y goes to -z about x, -z to -x about y, -x to +y about z: the order of the turns shows.
        {"x then y then z", quarter, quarter, quarter, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
    };
    for (const turn_case &t : cases) {
        SCOPED_TRACE(t.name);
        // set_rotation stores its sines and cosines in the shared rotation_state that rotate_point
        // reads, so each case sets it before rotating.
        set_rotation(t.a, t.b, t.c);
        // The 1e-5 tolerance absorbs the float quarter turn, whose cosine is tiny but not zero.
        expect_vec_near(rotate_point(t.point.x, t.point.y, t.point.z), t.expected, 1e-5f);
    }
}

TEST(Rotation, ZeroAnglesLeaveAPointExactlyAndStoreRoundedSines) {
    set_rotation(0.0f, 0.0f, 0.0f);
    const vec3 p = rotate_point(0.1f, -7.25f, 1e6f);
    EXPECT_EQ(p.x, 0.1f);
    EXPECT_EQ(p.y, -7.25f);
    EXPECT_EQ(p.z, 1e6f);
    set_rotation(0.3f, 1.1f, -0.7f);
    // The stored sine must match, bit for bit, the double sine of the float angle rounded back to
    // float.
    EXPECT_EQ(rotation_state.sin_b, static_cast<float>(std::sin(static_cast<double>(1.1f))));
    EXPECT_EQ(rotation_state.cos_c, static_cast<float>(std::cos(static_cast<double>(-0.7f))));
}

TEST(Rotation, AllZeroStateMapsEveryPointToTheOrigin) {
    // This leaves the global rotation_state all zero, so any later test that rotates must call
    // set_rotation first.
    rotation_state = rotation{};
    const vec3 p = rotate_point(3.0f, -4.0f, 5.0f);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

}  // namespace
