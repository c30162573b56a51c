#pragma once

#include "base/Bytes.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace quillbox::block_scan {

// Whole-ROM scans first ask a block whether anything in it is worth a closer look: 16 bytes at a
// time as one vector where the compiler offers vectors of its own (GCC and clang, so every build
// here), else word by word. The ROM's words are little-endian, as every host built for is; on any
// other every block is worth a look, which leaves the result the same.
inline constexpr std::size_t kBlockBytes = 64;

#if defined(__GNUC__)
using Words = std::uint32_t __attribute__((vector_size(16)));
using Halfwords = std::uint16_t __attribute__((vector_size(16)));
// What comparing them gives: all bits set in each lane that holds.
using WordLanes = std::int32_t __attribute__((vector_size(16)));
using HalfwordLanes = std::int16_t __attribute__((vector_size(16)));

template <typename Vector>
Vector Load(const Byte* at)
{
    Vector vector;
    std::memcpy(&vector, at, sizeof vector);
    return vector;
}

// Whether a word of the 64 bytes at `at` holds `value` in the bits of `mask`.
inline bool AnyWordMasked(const Byte* at, std::uint32_t mask, std::uint32_t value)
{
    if constexpr (std::endian::native != std::endian::little) return true;
    WordLanes found{};
    for (std::size_t i = 0; i < kBlockBytes; i += sizeof(Words)) found |= (Load<Words>(at + i) & mask) == value;
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Whether an aligned halfword of the 64 bytes at `at` is `value`.
inline bool AnyHalfword(const Byte* at, std::uint16_t value)
{
    if constexpr (std::endian::native != std::endian::little) return true;
    HalfwordLanes found{};
    for (std::size_t i = 0; i < kBlockBytes; i += sizeof(Halfwords)) found |= Load<Halfwords>(at + i) == value;
    std::uint64_t halves[2];
    std::memcpy(halves, &found, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}
#else
inline bool AnyWordMasked(const Byte*, std::uint32_t, std::uint32_t) { return true; }
inline bool AnyHalfword(const Byte*, std::uint16_t) { return true; }
#endif

}  // namespace quillbox::block_scan
