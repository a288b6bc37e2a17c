#include "MachineIR.h"

#include <cstring>
#include <memory>

namespace ICR {

InstrStore::~InstrStore() {
    for (const Chunk& c : chunks) std::allocator<MachineInstr>().deallocate(c.data, c.capacity);
}

// Runs are taken in order from the chunk in use; a run that does not fit
// in what is left of it goes to the next chunk large enough (a block of
// more than a chunk gets one of its own size). Instructions are plain
// data: a chunk's room is taken without constructing them, and a run is
// filled by copies.
MachineInstr* InstrStore::grow(MachineInstr* run, size_t count, size_t more) {
    if (more == 0) return run;
    if (run && current < chunks.size() && run + count == chunks[current].data + used &&
        used + more <= chunks[current].capacity) {
        used += more;
        return run;
    }
    size_t need = count + more;
    while (current < chunks.size() && chunks[current].capacity - used < need) {
        ++current;
        used = 0;
    }
    if (current == chunks.size()) {
        size_t capacity = std::max(need, CHUNK_INSTRS);
        chunks.push_back({std::allocator<MachineInstr>().allocate(capacity), capacity});
    }
    MachineInstr* placed = chunks[current].data + used;
    used += need;
    if (count > 0) std::memcpy(static_cast<void*>(placed), run, count * sizeof(MachineInstr));
    return placed;
}

void InstrStore::giveBack(MachineInstr* run, size_t count) {
    if (current < chunks.size() && run + count == chunks[current].data + used) used -= count;
}

size_t InstrStore::heldBytes() const {
    size_t bytes = 0;
    for (const Chunk& c : chunks) bytes += c.capacity * sizeof(MachineInstr);
    return bytes;
}

// Rewinds to the first chunk; the chunks past the first KEEP_BYTES go.
void InstrStore::clear() {
    current = 0;
    used = 0;
    size_t bytes = 0, keep = 0;
    while (keep < chunks.size() && bytes + chunks[keep].capacity * sizeof(MachineInstr) <= reused::KEEP_BYTES)
        bytes += chunks[keep++].capacity * sizeof(MachineInstr);
    for (size_t k = keep; k < chunks.size(); ++k)
        std::allocator<MachineInstr>().deallocate(chunks[k].data, chunks[k].capacity);
    chunks.resize(keep);
}

} // namespace ICR
