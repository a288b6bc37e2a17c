#include "BodyBuffer.h"

namespace ICR {

// The put area is always the last block; a full one is followed by a new one.
BodyBuffer::int_type BodyBuffer::overflow(int_type ch) {
    blocks.push_back(std::make_unique<char[]>(BLOCK_BYTES));
    char* block = blocks.back().get();
    setp(block, block + BLOCK_BYTES);
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

void BodyBuffer::writeTo(std::ostream& out) const {
    for (size_t i = 0; i < blocks.size(); ++i) {
        bool last = i + 1 == blocks.size();
        out.write(blocks[i].get(), last ? static_cast<std::streamsize>(pptr() - pbase())
                                        : static_cast<std::streamsize>(BLOCK_BYTES));
    }
}

} // namespace ICR
