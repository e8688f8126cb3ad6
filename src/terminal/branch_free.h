// Branch-free choices: comparisons and selections as arithmetic, for the encoder's data-dependent choices.
#pragma once
#include <cstdint>

// The encoder makes choices per cell and per run that follow no pattern a branch predictor could
// learn (whether a run goes on, how many digits a count has). Written as plain comparisons, the
// compiler often turns them back into branches; these forms it keeps as arithmetic.

// 1 when a and b differ, else 0.
inline int differs(int a, int b) {
    return static_cast<int>((std::uint64_t{static_cast<std::uint32_t>(a ^ b)} + 0xFFFFFFFFu) >> 32);
}

// 1 when a >= b, else 0; both within -2^30 .. 2^30.
inline int at_least(int a, int b) { return 1 - static_cast<int>(static_cast<std::uint32_t>(a - b) >> 31); }

// a when choose is 1, b when it is 0.
inline int pick(int choose, int a, int b) { return b ^ ((a ^ b) & -choose); }
