// Frames of the iPad's byte stream: what is accepted, what is dropped, and that the result does
// not depend on how the bytes were split into reads.
#include "cam/link/FrameAssembler.h"

#include <gtest/gtest.h>
#include <QList>

using namespace tamsel::cam;

namespace {

struct Outcome {
    QList<QByteArray> frames;
    int rejected = 0;
    int overflows = 0;
};

Outcome run(FrameAssembler& a, const QByteArray& bytes, int chunk) {
    Outcome o;
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(chunk, bytes.size() - at);
        std::size_t pos = 0;
        while (pos < std::size_t(n)) {
            std::size_t used = 0;
            const auto r = a.feed(bytes.constData() + at + pos, std::size_t(n) - pos, &used);
            EXPECT_GT(used, 0u);
            pos += used;
            if (r == FrameAssembler::Result::Frame) o.frames << a.frame();
            if (r == FrameAssembler::Result::Rejected) ++o.rejected;
            if (r == FrameAssembler::Result::Overflow) ++o.overflows;
        }
        at += n;
    }
    return o;
}

TEST(FrameAssemblerTest, AcceptsAndDrops) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        QList<QByteArray> frames;
        int rejected;
    } cases[] = {
        {"{\"a\":1}\0"s, {"{\"a\":1}"}, 0},
        {"\0\n junk{\"a\":1}\0"s, {"{\"a\":1}"}, 0},         // bytes before "{" are skipped
        {"{}\0"s, {}, 1},                                    // 3 bytes
        {"{ab}\0"s, {}, 1},                                  // 5 bytes
        {"{abc}\0"s, {"{abc}"}, 0},                          // 6 bytes
        {"{\"a\":1} \0"s, {}, 1},                            // last byte before the 0 is not "}"
        {"{\"a\":{\"b\":2}}\0"s, {"{\"a\":{\"b\":2}}"}, 0},  // a "{" inside does not restart
        {"{\"x\" {\"a\":1}\0"s, {"{\"x\" {\"a\":1}"}, 0},    // ends only at the first 0
        {"{\"a\":1}\0{\"b\":2}\0tail"s, {"{\"a\":1}", "{\"b\":2}"}, 0},
        {"{\"a\":1}"s, {}, 0},  // no 0 yet: nothing
    };
    for (const Case& c : cases) {
        const QByteArray bytes(c.bytes.data(), qsizetype(c.bytes.size()));
        for (int chunk : {1, 2, 3, 7, 1 << 20}) {
            FrameAssembler a;
            const Outcome o = run(a, bytes, chunk);
            EXPECT_EQ(o.frames, c.frames) << c.bytes << " chunk " << chunk;
            EXPECT_EQ(o.rejected, c.rejected) << c.bytes << " chunk " << chunk;
        }
    }
}

TEST(FrameAssemblerTest, MidFrameAndReset) {
    FrameAssembler a;
    std::size_t used = 0;
    a.feed("xx", 2, &used);
    EXPECT_FALSE(a.midFrame());
    a.feed("{\"cmd\"", 6, &used);
    EXPECT_TRUE(a.midFrame());
    a.reset();
    EXPECT_FALSE(a.midFrame());
    // After a reset the old half frame does not continue.
    const QByteArray rest = QByteArray(":1}") + '\0' + "{\"b\":22}" + '\0';
    const Outcome o = run(a, rest, 100);
    EXPECT_EQ(o.frames, QList<QByteArray>{"{\"b\":22}"});
}

TEST(FrameAssemblerTest, OversizedFrameIsAnOverflow) {
    for (int chunk : {1000, 65536, 1 << 20}) {
        FrameAssembler a(1024);
        QByteArray big = "{" + QByteArray(2000, 'a') + "}";
        big.append('\0');
        const Outcome o = run(a, big, chunk);
        EXPECT_GE(o.overflows, 1) << chunk;
        EXPECT_TRUE(o.frames.isEmpty()) << chunk;
    }
    // Exactly at the bound is still a frame.
    FrameAssembler a(10);
    QByteArray fits = "{1234567}";
    fits.append('\0');
    EXPECT_EQ(run(a, fits, 3).frames, QList<QByteArray>{"{1234567}"});
}

}  // namespace
