// Frame hash: a 64-bit FNV-1a fingerprint of the console planes, to check that frames stay identical.
#include "shading/frame_hash.h"

#include "shading/render_buffers.h"

namespace {

constexpr std::uint64_t fnv_prime = 1099511628211ull;

std::uint64_t mix(std::uint64_t hash, unsigned byte) { return (hash ^ byte) * fnv_prime; }

}  // namespace

std::uint64_t hash_frame(std::uint64_t hash) {
    for (int cell = 0; cell < plane_cells; ++cell) hash = mix(hash, char_plane[cell]);
    for (int cell = 0; cell < plane_cells; ++cell) {
        hash = mix(hash, attr_plane[cell] & 0xFFu);
        hash = mix(hash, attr_plane[cell] >> 8);
    }
    return hash;
}

std::uint64_t hash_bytes(std::uint64_t hash, const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) hash = mix(hash, static_cast<unsigned char>(bytes[i]));
    return hash;
}
