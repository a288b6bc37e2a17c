// Where the assembly emitter writes a subprogram's body before its prologue
// (whose frame size depends on the body): blocks of fixed size, so that a
// large body is never copied while it grows, written out in one pass.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

namespace ICR {

class BodyBuffer : public std::streambuf {
public:
    BodyBuffer() = default;
    BodyBuffer(const BodyBuffer&) = delete;
    BodyBuffer& operator=(const BodyBuffer&) = delete;

    // Writes everything kept so far to `out`, in the order it came.
    void writeTo(std::ostream& out) const;

protected:
    int_type overflow(int_type ch) override;

private:
    static constexpr size_t BLOCK_BYTES = size_t(1) << 16;
    std::vector<std::unique_ptr<char[]>> blocks;
};

} // namespace ICR
