#include "platform/ScratchWords.h"

namespace quillbox {

ScratchWords::ScratchWords(std::size_t count) : data_(new std::uint32_t[count]) {}

ScratchWords::~ScratchWords() { delete[] data_; }

}  // namespace quillbox
