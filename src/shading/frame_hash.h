// Frame hash: a 64-bit FNV-1a fingerprint of the console planes, to check that frames stay identical.
#pragma once
#include <cstddef>
#include <cstdint>

// FNV-1a 64-bit offset basis: the hash of no bytes.
constexpr std::uint64_t frame_hash_start = 14695981039346656037ull;

// Continues an FNV-1a 64-bit hash over the current frame: the 4,000 char_plane bytes, then each
// attr_plane value as two bytes, low byte first. Start from frame_hash_start for one frame's hash;
// pass the previous result on to hash a sequence of frames. Called by the benchmark and tests.
std::uint64_t hash_frame(std::uint64_t hash);

// Continues an FNV-1a 64-bit hash over count bytes; from frame_hash_start, their hash. Called by the
// benchmark for the bytes of each frame the console sends.
std::uint64_t hash_bytes(std::uint64_t hash, const char* bytes, std::size_t count);
