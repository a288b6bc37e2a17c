// The block buffer gives back exactly what was written, across block
// boundaries and when nothing was written.
#include "emit/asm/BodyBuffer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using ICR::BodyBuffer;

TEST(BodyBuffer, GivesBackWhatWasWritten) {
    for (size_t size : {size_t(0), size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(200003)}) {
        std::string text;
        for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 7) % 26);
        BodyBuffer buffer;
        std::ostream body(&buffer);
        body << text.substr(0, size / 3) << text.substr(size / 3); // pieces of both sizes
        std::ostringstream out;
        buffer.writeTo(out);
        EXPECT_TRUE(body.good() && out.good()) << size;
        EXPECT_EQ(out.str(), text) << size;
    }
}
