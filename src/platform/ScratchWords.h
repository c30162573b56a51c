#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillbox {

// Words a scan fills and reads back, left uninitialised. A scan of a whole ROM fills megabytes of
// them, and a fresh page costs a fault when first written: where the system offers them, these
// come in pages large enough that a few faults fill what took hundreds.
class ScratchWords {
public:
    ScratchWords() = default;
    explicit ScratchWords(std::size_t count);
    ScratchWords(ScratchWords&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), base_(std::exchange(other.base_, nullptr)),
          mapped_(std::exchange(other.mapped_, 0))
    {
    }
    ScratchWords& operator=(ScratchWords&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(base_, other.base_);
        std::swap(mapped_, other.mapped_);
        return *this;
    }
    ScratchWords(const ScratchWords&) = delete;
    ScratchWords& operator=(const ScratchWords&) = delete;
    ~ScratchWords();

    std::uint32_t* get() const { return data_; }
    std::uint32_t& operator[](std::size_t i) const { return data_[i]; }

private:
    std::uint32_t* data_ = nullptr;
    // The mapping they lie in, or none where they came from the heap.
    void* base_ = nullptr;
    std::size_t mapped_ = 0;
};

}  // namespace quillbox
