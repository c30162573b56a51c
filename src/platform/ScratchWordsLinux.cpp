#include "platform/ScratchWords.h"

#include <sys/mman.h>

#include <cstdint>

namespace quillbox {

namespace {

// Transparent huge pages are 2 MiB on the systems that have them; a mapping aligned to one lets
// the kernel give it whole. Below a megabyte the heap serves as well.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kLeastMapped = std::size_t{1} << 20;

}  // namespace

ScratchWords::ScratchWords(std::size_t count)
{
    const std::size_t bytes = count * sizeof(std::uint32_t);
    if (bytes >= kLeastMapped) {
        const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage + kHugePage;
        void* mapped = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            auto* const start = static_cast<unsigned char*>(mapped);
            const std::size_t skip = (kHugePage - reinterpret_cast<std::uintptr_t>(start) % kHugePage) % kHugePage;
#if defined(MADV_HUGEPAGE)
            // Only a hint: without huge pages the mapping is as good as the heap.
            ::madvise(start + skip, length - skip, MADV_HUGEPAGE);
#endif
            data_ = reinterpret_cast<std::uint32_t*>(start + skip);
            mapped_ = length;
            base_ = start;
            return;
        }
    }
    data_ = new std::uint32_t[count];
}

ScratchWords::~ScratchWords()
{
    if (mapped_ != 0) {
        ::munmap(base_, mapped_);
    } else {
        delete[] data_;
    }
}

}  // namespace quillbox
