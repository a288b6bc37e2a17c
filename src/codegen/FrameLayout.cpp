#include "FrameLayout.h"

namespace ICR {

namespace {

unsigned roundUp(unsigned n, unsigned m) { return (n + m - 1) / m * m; }

} // namespace

// Offsets count from the frame pointer, which the caller's call left
// aligned to stackAlign (the return address and the saved frame pointer
// take one aligned unit together), so a slot aligned here is aligned in
// memory.
FrameInfo layoutFrame(const MachineFunction& f, const std::vector<int>& saved, unsigned wordBytes,
                      unsigned stackAlign) {
    FrameInfo frame;
    frame.savedRegs = saved;
    frame.savedBytes = static_cast<unsigned>(saved.size()) * wordBytes;
    unsigned cursor = frame.savedBytes;
    frame.slotOffset.reserve(f.slots.size());
    for (const FrameSlot& s : f.slots) {
        cursor = roundUp(cursor + s.size, s.align ? s.align : 1);
        frame.slotOffset.push_back(cursor);
    }
    frame.outgoingBytes = roundUp(f.outgoingBytes, stackAlign);
    frame.allocBytes = roundUp(cursor + frame.outgoingBytes, stackAlign) - frame.savedBytes;
    return frame;
}

} // namespace ICR
