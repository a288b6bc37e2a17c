#include "TextSink.h"

#include <vector>

namespace ICR {

struct TextSink::SpareRoom {
    std::vector<Block> blocks;
    size_t bytes = 0;
};

// The thread's room, or null once the thread is ending: a held sink
// destroyed after that (one in a static object) frees its own room. The
// pointer has no destructor, so it can be asked at any time.
TextSink::SpareRoom* TextSink::spareRoom() {
    thread_local SpareRoom* spare = nullptr;
    thread_local bool ended = false;
    struct End {
        SpareRoom*& spare;
        bool& ended;
        ~End() {
            delete spare;
            spare = nullptr;
            ended = true;
        }
    };
    if (!spare && !ended) {
        spare = new SpareRoom;
        thread_local End end{spare, ended};
    }
    return spare;
}

TextSink::Block TextSink::takeSpare() {
    SpareRoom* spare = spareRoom();
    if (!spare || spare->blocks.empty()) return Block::ofRoom(CHUNK_BYTES);
    Block block = std::move(spare->blocks.back());
    spare->blocks.pop_back();
    spare->bytes -= block.room;
    block.size = 0;
    return block;
}

void TextSink::giveBack(Block block) {
    SpareRoom* spare = spareRoom();
    if (!spare || block.room != CHUNK_BYTES || spare->bytes + block.room > SPARE_BYTES) return;
    spare->bytes += block.room;
    spare->blocks.push_back(std::move(block));
}

} // namespace ICR
