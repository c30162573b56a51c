#include "rom/PointerScan.h"

#include "base/BlockScan.h"

#include <algorithm>
#include <bit>

namespace quillbox {

namespace {

// The scan reads every word of up to 32 MiB: GCC and clang turn these four bytes into one load
// on a little-endian host, and the same code stays right on any other.
std::uint32_t WordAt(std::span<const Byte> rom, std::size_t at)
{
    const Byte* bytes = rom.data() + at;
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A word naming the ROM is kept as a pair of 32-bit numbers: the word's own offset, then its
// target. Copied as one 64-bit number, whose upper half is the target on every host.
std::uint64_t PairAt(const std::uint32_t* pairs, std::size_t i)
{
    return static_cast<std::uint64_t>(pairs[2 * i + 1]) << 32 | pairs[2 * i];
}

void PutPair(std::uint32_t* pairs, std::size_t i, std::uint64_t pair)
{
    pairs[2 * i] = static_cast<std::uint32_t>(pair);
    pairs[2 * i + 1] = static_cast<std::uint32_t>(pair >> 32);
}

// The pairs sorted by target in three passes of a radix sort, each on a third of the bits the
// ROM's offsets have (8 for 16 MiB): a real ROM holds hundreds of thousands of such words, where
// a comparison sort would cost more than the scan itself, and a pass on more bits writes to more
// places at once than the fastest cache holds. The sort is stable, so the words naming one target
// stay in the order of the ROM. The sorted pairs end in `scratch`.
void SortByTarget(std::uint32_t* pairs, std::uint32_t* scratch, std::size_t count, std::uint32_t reach)
{
    constexpr int kPasses = 3;
    const int bits = std::max(1, (static_cast<int>(std::bit_width(reach > 0 ? reach - 1 : 0)) + kPasses - 1) / kPasses);
    const std::size_t buckets = std::size_t{1} << bits;
    const std::uint32_t digit = static_cast<std::uint32_t>(buckets - 1);
    // Every pass's counts are taken in one look at the pairs.
    std::vector<std::uint32_t> starts(kPasses * (buckets + 1));
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t target = pairs[2 * i + 1];
        for (int pass = 0; pass < kPasses; ++pass) ++starts[pass * (buckets + 1) + ((target >> (pass * bits)) & digit) + 1];
    }
    std::uint32_t* from = pairs;
    std::uint32_t* to = scratch;
    for (int pass = 0; pass < kPasses; ++pass) {
        std::uint32_t* next = starts.data() + pass * (buckets + 1);
        for (std::size_t bucket = 1; bucket <= buckets; ++bucket) next[bucket] += next[bucket - 1];
        const int shift = 32 + pass * bits;
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint64_t pair = PairAt(from, i);
            PutPair(to, next[(pair >> shift) & digit]++, pair);
        }
        std::swap(from, to);
    }
}

}  // namespace

PointerTargets ScanPointers(std::span<const Byte> rom)
{
    PointerTargets result;
    const std::uint32_t reach = static_cast<std::uint32_t>(std::min<std::uint64_t>(rom.size(), kRomAddressEnd - kRomBase));
    const std::size_t words = rom.size() / 4;
    ScratchWords pairs(2 * (words + 1));
    std::size_t count = 0;
    // Every word of a block is written and only the ones naming the ROM advance the end, so there
    // is no branch to mispredict where pointers and other words alternate at random.
    const auto take = [&](std::size_t word) {
        const std::uint32_t target = WordAt(rom, 4 * word) - kRomBase;
        PutPair(pairs.get(), count, std::uint64_t{target} << 32 | static_cast<std::uint32_t>(4 * word));
        count += target < reach ? 1 : 0;
    };
    // Most of a ROM is graphics, text and tables without a pointer in 16 words: a block is first
    // asked whether any of its words could name the ROM at all, by its top byte (0x08 or 0x09).
    static_assert(kRomAddressEnd - kRomBase <= 0x02000000);
    constexpr std::size_t kBlock = block_scan::kBlockBytes / 4;
    std::size_t word = 0;
    for (; word + kBlock <= words; word += kBlock) {
        if (!block_scan::AnyWordMasked(rom.data() + 4 * word, 0xFE000000, kRomBase)) continue;
        for (std::size_t k = word; k < word + kBlock; ++k) take(k);
    }
    for (; word < words; ++word) take(word);

    ScratchWords sorted(2 * count + 1);
    SortByTarget(pairs.get(), sorted.get(), count, reach);
    // The first buffer, free again, takes the naming words and behind them where each target's
    // begin; the distinct targets go to the front of the sorted pairs, behind the ones read.
    std::uint32_t* naming = pairs.get();
    std::uint32_t* firsts = naming + count;
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < count;) {
        const std::uint32_t target = sorted[2 * i + 1];
        firsts[distinct] = static_cast<std::uint32_t>(i);
        for (; i < count && sorted[2 * i + 1] == target; ++i) naming[i] = sorted[2 * i];
        sorted[distinct] = target;
        ++distinct;
    }
    firsts[distinct] = static_cast<std::uint32_t>(count);
    result.offsets_ = std::move(sorted);
    result.words_ = std::move(pairs);
    result.firsts_ = firsts;
    result.distinct_ = distinct;
    return result;
}

std::span<const std::uint32_t> PointerTargets::Naming(std::int64_t offset) const
{
    if (offset < 0 || offset > 0xFFFFFFFF) return {};
    const auto offsets = Offsets();
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), static_cast<std::uint32_t>(offset));
    if (it == offsets.end() || *it != offset) return {};
    const auto i = static_cast<std::size_t>(it - offsets.begin());
    return {words_.get() + firsts_[i], Count(i)};
}

std::uint32_t PointerTargets::CountAt(std::int64_t offset) const
{
    if (offset < 0 || offset > 0xFFFFFFFF) {
        return 0;
    }
    const auto offsets = Offsets();
    const auto it = std::lower_bound(offsets.begin(), offsets.end(), static_cast<std::uint32_t>(offset));
    if (it == offsets.end() || *it != offset) {
        return 0;
    }
    return Count(static_cast<std::size_t>(it - offsets.begin()));
}

std::int64_t PointerTargets::FirstAtOrAfter(std::int64_t offset) const
{
    if (offset > 0xFFFFFFFF) {
        return -1;
    }
    const auto offsets = Offsets();
    const auto it = std::lower_bound(offsets.begin(), offsets.end(),
                                     static_cast<std::uint32_t>(std::max<std::int64_t>(offset, 0)));
    return it == offsets.end() ? -1 : static_cast<std::int64_t>(*it);
}

bool PointerTargets::AnyIn(std::int64_t begin, std::int64_t end) const
{
    const std::int64_t first = FirstAtOrAfter(begin);
    return first >= 0 && first < end;
}

std::vector<std::uint32_t> PointerTargets::WordsNaming(std::span<const Byte> rom, std::int64_t offset)
{
    std::vector<std::uint32_t> places;
    if (offset < 0 || offset >= kRomAddressEnd - kRomBase || static_cast<std::uint64_t>(offset) >= rom.size()) {
        return places;
    }
    const std::uint32_t wanted = kRomBase + static_cast<std::uint32_t>(offset);
    // Whole blocks of words are first asked whether any of them names the place: a loop of a
    // fixed length without branches, which the compiler runs many words at a time.
    constexpr std::size_t kBlock = 64;
    const std::size_t words = rom.size() / 4;
    std::size_t block = 0;
    for (; block + kBlock <= words; block += kBlock) {
        std::uint32_t any = 0;
        for (std::size_t k = 0; k < kBlock; ++k) any |= static_cast<std::uint32_t>(WordAt(rom, 4 * (block + k)) == wanted);
        if (any == 0) continue;
        for (std::size_t k = block; k < block + kBlock; ++k) {
            if (WordAt(rom, 4 * k) == wanted) places.push_back(static_cast<std::uint32_t>(4 * k));
        }
    }
    for (; block < words; ++block) {
        if (WordAt(rom, 4 * block) == wanted) places.push_back(static_cast<std::uint32_t>(4 * block));
    }
    return places;
}

std::span<const Byte> WholeRom::View() const
{
    if (const auto* mapped = std::get_if<MappedFile>(&data_)) return mapped->View();
    return std::get<Bytes>(data_);
}

Result<WholeRom> ReadWholeRom(const std::filesystem::path& rom)
{
    // Opening first gives the same refusals as every other read of a ROM.
    auto file = RomFile::Open(rom);
    if (!file) {
        return file.error();
    }
    if (auto mapped = MappedFile::Map(rom, file->Size())) {
        return WholeRom(std::move(*mapped));
    }
    auto bytes = file->ReadAt(0, file->Size());
    if (!bytes) {
        return bytes.error();
    }
    return WholeRom(std::move(*bytes));
}

}  // namespace quillbox
