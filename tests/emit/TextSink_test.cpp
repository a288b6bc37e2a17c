// The emitters' text buffer: what reaches the stream is exactly what was
// written, in order, across chunk boundaries, with integers as a stream
// writes them.
#include "emit/TextSink.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <cstdint>
#include <sstream>
#include <string>

using ICR::TextSink;

TEST(TextSink, GivesTheStreamWhatWasWrittenAcrossChunks) {
    // The sizes lie on both sides of 65536 as well as on it, where an error of one byte at a chunk
    // boundary would show.
    for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200003)}) {
        std::string text;
        // The pattern repeats every 26 letters, and 65536 leaves 16 when divided by 26, so a lost
        // or repeated block of that size shifts the letters and is noticed.
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 7) % 26);
        std::ostringstream out;
        {
            // The inner scope ends the sink before the string is read; nothing drains it
            // explicitly, so its end must deliver the rest.
            TextSink sink(&out);
            sink << text.substr(0, size / 3) << 'x' << std::string_view(text).substr(size / 3);
            sink.write(text.data(), text.size()); // one piece larger than a chunk for the big sizes
        }
        EXPECT_EQ(out.str(), text.substr(0, size / 3) + "x" + text.substr(size / 3) + text) << size;
    }
}

TEST(TextSink, WritesIntegersAsAStreamDoes) {
    std::ostringstream expected;
    TextSink sink;
    // Generic, so that each value reaches both writers with its own type.
    auto both = [&](auto v) {
        expected << v << ' ';
        sink << v << ' ';
    };
    both(0);
    both(-1);
    both(INT32_MIN);
    both(INT32_MAX);
    both(UINT32_MAX);
    both(INT64_MIN);
    both(INT64_MAX);
    both(UINT64_MAX);
    both(static_cast<short>(-300));
    both(static_cast<unsigned short>(65535));
    // A stream writes the signed and unsigned char types as characters, so this gives A and not
    // 65.
    both(static_cast<signed char>('A'));
    both(static_cast<unsigned char>('z'));
    both(size_t(1234567890123));
    EXPECT_EQ(sink.text(), expected.str());
}

TEST(TextSink, KeepsItsTextWithoutAStreamAndForgetsItOnClear) {
    TextSink sink;
    sink << "ab" << 12u;
    // With no stream to go to, draining must leave the text in place.
    sink.drain();
    EXPECT_EQ(sink.text(), "ab12");
    sink.clear();
    sink.put('c');
    EXPECT_EQ(sink.text(), "c");
}

TEST(TextSink, HeldTextGoesOnWholeAcrossChunksAndClearForgetsIt) {
    for (size_t size : {size_t(0), size_t(65535), size_t(65536), size_t(200003)}) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 11) % 26);
        TextSink held{TextSink::Held()};
        // Cleared again at once, so it must not turn up between the brackets below.
        held << "old";
        held.clear();
        held << text.substr(0, size / 2) << 'x';
        held.write(text.data(), text.size()); // one piece larger than a chunk for the big sizes
        std::ostringstream out;
        {
            TextSink target(&out);
            target << '<';
            held.writeTo(target);
            target << '>';
        }
        EXPECT_EQ(out.str(), "<" + text.substr(0, size / 2) + "x" + text + ">") << size;
    }
}

// A held text written again after clear (its earlier chunks' room taken
// back), or by a new held sink that takes the room an earlier one gave up,
// holds only the new text.
TEST(TextSink, HeldTextWrittenAgainHoldsOnlyTheNewText) {
    TextSink held{TextSink::Held()};
    auto holdAndWrite = [](TextSink& sink, const std::string& text) {
        for (size_t at = 0; at < text.size(); at += 1000) sink << std::string_view(text).substr(at, 1000);
        std::ostringstream out;
        {
            TextSink target(&out);
            sink.writeTo(target);
        }
        return out.str();
    };
    for (size_t size : {size_t(200003), size_t(150001), size_t(70000), size_t(300007)}) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * size) % 26);
        held.clear();
        EXPECT_EQ(holdAndWrite(held, text), text) << size;
        TextSink fresh{TextSink::Held()};
        EXPECT_EQ(holdAndWrite(fresh, text), text) << size;
    }
}

// Room taken for a piece is filled in place and counted by advance; a piece
// larger than a chunk gets none.
TEST(TextSink, RoomFilledInPlaceJoinsTheText) {
    std::ostringstream out;
    {
        TextSink sink(&out);
        std::string expected;
        for (unsigned i = 0; i < 30000; ++i) {
            char* room = sink.room(5);
            ASSERT_NE(room, nullptr);
            std::memcpy(room, "line\n", 5);
            sink.advance(5);
            expected += "line\n";
        }
        EXPECT_EQ(sink.room(size_t(1) << 20), nullptr);
        sink.drain();
        EXPECT_EQ(out.str(), expected);
    }
}
