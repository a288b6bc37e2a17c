// Where the emitters put their text: a byte buffer that reaches the
// caller's stream in large chunks. Formatted stream insertion costs far
// more per token than the bytes themselves, and a flush per line costs a
// system call per line; here integers are formatted by hand and the
// stream sees one write per chunk.
//
// A sink without a stream keeps all of its text (see text()). Stream
// failures show on the stream as usual, once the text has been drained.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ICR {

// A text of at most ROOM bytes kept in a fixed room of ROOM bytes, so that a
// sink copies it as one block of known size whatever its length: the
// emitters' most frequent pieces (made-up names, type names, operators) are
// of this kind and are written without a call of memcpy.
struct ShortText {
    static constexpr size_t ROOM = 16;
    char bytes[ROOM] = {};
    unsigned char size = 0;

    ShortText() = default;
    // The first ROOM bytes of `text` at most.
    explicit ShortText(std::string_view text) { append(text); }
    // Adds what room is left for; false when that was not all of `text`.
    bool append(std::string_view text) {
        size_t n = std::min(text.size(), ROOM - size);
        std::memcpy(bytes + size, text.data(), n);
        size = static_cast<unsigned char>(size + n);
        return n == text.size();
    }
    std::string_view view() const { return {bytes, size}; }
};

class TextSink {
public:
    explicit TextSink(std::ostream* stream = nullptr) : stream(stream) {
        if (stream) buffer = Block::ofRoom(CHUNK_BYTES);
    }
    // A sink that holds its text for writeTo, in chunks: a long text grows
    // without being moved, and goes on in the pieces it was kept in.
    struct Held {};
    explicit TextSink(Held) : stream(nullptr), buffer(takeSpare()), held(true) {}
    ~TextSink() {
        drain();
        if (!held) return;
        clear();
        giveBack(std::move(buffer));
    }
    TextSink(const TextSink&) = delete;
    TextSink& operator=(const TextSink&) = delete;

    // Inline, so that a piece of known length (a literal) is a plain copy
    // into room the buffer already has; the rare case is a call of its own.
    void write(const char* text, size_t length) {
        if (length <= buffer.room - used) {
            // An empty view may carry no pointer at all, which memcpy
            // must not be given.
            if (length != 0) copyIntoRoom(text, length);
            used += length;
            return;
        }
        writeBeyondRoom(text, length);
    }

    // Room for `length` more bytes at the end of the text, to be filled and
    // then taken into the text by advance; null for a piece of more than a
    // chunk, which write takes instead.
    char* room(size_t length) {
        if (length > buffer.room - used) {
            if (length > CHUNK_BYTES) return nullptr;
            makeRoom(length);
        }
        return buffer.bytes.get() + used;
    }
    void advance(size_t length) { used += length; }

    void write(const ShortText& text) {
        if (buffer.room - used >= ShortText::ROOM) {
            std::memcpy(buffer.bytes.get() + used, text.bytes, ShortText::ROOM);
            used += text.size;
            return;
        }
        write(text.bytes, text.size);
    }

    void put(char c) {
        if (used == buffer.room) makeRoom(1);
        buffer.bytes[used++] = c;
    }

    // Hands the pending text to the stream (a sink without one keeps it).
    void drain() {
        if (!stream || used == 0) return;
        stream->write(buffer.bytes.get(), static_cast<std::streamsize>(used));
        used = 0;
    }

    // Writes the text a held sink keeps into `target`; the last, partly
    // filled chunk too goes to a stream as it is.
    void writeTo(TextSink& target) const {
        for (const Block& chunk : chunks) target.writeWhole(chunk.bytes.get(), chunk.size);
        target.writeWhole(buffer.bytes.get(), used);
    }
    // A piece already kept whole goes to a stream as it is, once the text
    // pending before it is out, instead of being copied into the buffer.
    void writeWhole(const char* text, size_t length) {
        if (!stream) return write(text, length);
        drain();
        stream->write(text, static_cast<std::streamsize>(length));
    }
    // Hands the text a held sink keeps to `take`, piece by piece in order.
    template <class Take>
    void forEachPiece(Take&& take) const {
        for (const Block& chunk : chunks) take(std::string_view(chunk.bytes.get(), chunk.size));
        take(std::string_view(buffer.bytes.get(), used));
    }
    // How many bytes of text a sink without a stream keeps.
    size_t size() const { return keptBytes + used; }

    // All text so far, for a sink without a stream that is not held.
    std::string text() const { return used == 0 ? std::string() : std::string(buffer.bytes.get(), used); }
    // Forgets the pending text, keeping the room its last chunk took; the
    // room of a held sink's other chunks is kept for the held sinks of this
    // thread (see spareRoom).
    void clear() {
        used = 0;
        for (Block& chunk : chunks) giveBack(std::move(chunk));
        chunks.clear();
        keptBytes = 0;
    }

    TextSink& operator<<(char c) {
        put(c);
        return *this;
    }
    // As on a stream, the byte-sized types are characters, not numbers.
    TextSink& operator<<(signed char c) { return *this << static_cast<char>(c); }
    TextSink& operator<<(unsigned char c) { return *this << static_cast<char>(c); }
    TextSink& operator<<(const char* text) {
        write(text, std::strlen(text));
        return *this;
    }
    TextSink& operator<<(std::string_view text) {
        write(text.data(), text.size());
        return *this;
    }
    TextSink& operator<<(const ShortText& text) {
        write(text);
        return *this;
    }
    TextSink& operator<<(const std::string& text) {
        write(text.data(), text.size());
        return *this;
    }

    // Integers in decimal, as a stream writes them by default.
    template <typename Int,
              typename = std::enable_if_t<std::is_integral_v<Int> && (sizeof(Int) > 1) && !std::is_same_v<Int, bool>>>
    TextSink& operator<<(Int value) {
        using Wide = std::conditional_t<std::is_signed_v<Int>, long long, unsigned long long>;
        writeInteger(static_cast<Wide>(value));
        return *this;
    }

private:
    static constexpr size_t CHUNK_BYTES = size_t(1) << 16;

    // Storage whose bytes are left as they come (not zero-filled): every
    // byte of the text is written before anything reads it.
    struct Block {
        std::unique_ptr<char[]> bytes;
        size_t room = 0; // bytes of storage
        size_t size = 0; // bytes of text, in a kept chunk
        static Block ofRoom(size_t room) { return {std::unique_ptr<char[]>(new char[room]), room, 0}; }
        static Block of(const char* text, size_t length) {
            Block block = ofRoom(length);
            std::memcpy(block.bytes.get(), text, length);
            block.size = length;
            return block;
        }
    };

    // Once write is inlined into a caller that hands over a piece of a small
    // array, GCC's range tracking loses write's room check and reports a
    // read past the array, or a copy past the buffer's room, on a path that
    // cannot run.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 11
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Warray-bounds"
#endif
    void copyIntoRoom(const char* text, size_t length) { std::memcpy(buffer.bytes.get() + used, text, length); }
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 11
#pragma GCC diagnostic pop
#endif

    // A sink on a stream drains its full chunk (and hands a piece of a
    // chunk or more straight on); one without grows its buffer. Out of line,
    // so that write's usual case saves no registers.
    [[gnu::noinline]] void writeBeyondRoom(const char* text, size_t length) {
        if (stream && length >= CHUNK_BYTES) {
            drain();
            stream->write(text, static_cast<std::streamsize>(length));
            return;
        }
        if (held && length >= CHUNK_BYTES) {
            keepChunk();
            chunks.push_back(Block::of(text, length));
            keptBytes += length;
            return;
        }
        makeRoom(length);
        std::memcpy(buffer.bytes.get() + used, text, length);
        used += length;
    }
    void makeRoom(size_t length) {
        if (stream) return drain(); // a stream's sink has a whole chunk of room
        if (held) {
            keepChunk();
            return;
        }
        Block grown = Block::ofRoom(std::max({used + length, buffer.room * 2, MIN_GROWN_BYTES}));
        if (used != 0) std::memcpy(grown.bytes.get(), buffer.bytes.get(), used);
        buffer = std::move(grown);
    }
    static constexpr size_t MIN_GROWN_BYTES = 256;

    // A held sink's full buffer joins its chunks; a fresh one takes over.
    void keepChunk() {
        if (used != 0) {
            buffer.size = used;
            keptBytes += used;
            chunks.push_back(std::move(buffer));
            buffer = takeSpare();
            used = 0;
        }
        if (buffer.room < CHUNK_BYTES) buffer = Block::ofRoom(CHUNK_BYTES);
    }

    // The room of chunks that held sinks gave up, kept by each thread for
    // the held sinks that come after: the next body, and the next unit's
    // emitter, write into pages that are already mapped instead of fresh
    // ones (a page's first touch costs far more than writing its bytes).
    // Bounded: room beyond SPARE_BYTES is freed, so that one very large
    // body does not keep more than that once it is written. Out of line:
    // inlined, the compiler would find the thread's room on entry to every
    // function that ends a sink, whether or not it gives any room back.
    static constexpr size_t SPARE_BYTES = size_t(64) << 20;
    struct SpareRoom;
    static SpareRoom* spareRoom();
    static Block takeSpare();
    static void giveBack(Block block);

    void writeInteger(unsigned long long value, bool negative = false) {
        char digits[24];
        char* end = digits + sizeof digits;
        char* p = end;
        do {
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        if (negative) *--p = '-';
        write(p, static_cast<size_t>(end - p));
    }
    void writeInteger(long long value) {
        // The magnitude is taken unsigned so that the most negative value
        // needs no special case.
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        writeInteger(magnitude, value < 0);
    }

    std::ostream* stream;
    // The text lives in the buffer's first `used` bytes; the rest is room.
    Block buffer;
    size_t used = 0;
    bool held = false;
    std::vector<Block> chunks; // a held sink's earlier text
    size_t keptBytes = 0;      // the bytes in chunks

};

} // namespace ICR
