// The value encoding of element streams and the checksum, byte for byte.
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <vector>

#include "base/chksum.h"
#include "base/filecode.h"

using Bytes = std::vector<uint8_t>;

// Cuts the buffer to the length f_encint returns, so comparing the result checks the byte count as
// well as the bytes.
static Bytes encint(int32_t v)
{
    uint8_t b[F_MAXINTLEN];
    int n = f_encint(b, v);
    return Bytes(b, b + n);
}

// The size of bytes doubles as the length expected from the lead byte.
struct IntCase {
    int32_t value;
    Bytes bytes;
};

TEST(ValueEncoding, IntegersTakeTheShortestFormByMagnitude)
{
    // The pairs sit on both sides of each change of length. Negative values change at the same
    // magnitude as positive ones: -64 would fit seven bits of two's complement, yet takes two
    // bytes, its low 14 bits 0x3FC0 under the tag 0x80 giving BF C0.
    const IntCase cases[] = {
        {0, {0x00}},
        {63, {0x3F}},
        {-63, {0x41}},
        {-1, {0x7F}},
        {64, {0x80, 0x40}},
        {-64, {0xBF, 0xC0}},
        {8191, {0x9F, 0xFF}},
        {-8191, {0xA0, 0x01}},
        {8192, {0xC0, 0x00, 0x20, 0x00}},
        {-8192, {0xDF, 0xFF, 0xE0, 0x00}},
        {(1 << 28) - 1, {0xCF, 0xFF, 0xFF, 0xFF}},
        {-(1 << 28) + 1, {0xD0, 0x00, 0x00, 0x01}},
        {1 << 28, {0xE0, 0x10, 0x00, 0x00, 0x00}},
        {-(1 << 28), {0xE0, 0xF0, 0x00, 0x00, 0x00}},
        {INT32_MAX, {0xE0, 0x7F, 0xFF, 0xFF, 0xFF}},
        {INT32_MIN, {0xE0, 0x80, 0x00, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(encint(c.value), c.bytes);
        // This must hold before decoding, because f_decint gets a bare pointer and can't tell
        // where the vector ends.
        ASSERT_EQ(f_intlen(c.bytes[0]), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(f_decint(c.bytes.data()), c.value);
    }
}

TEST(ValueEncoding, ReaderAcceptsLongerFormsThanTheWriterUses)
{
    // Sign extension starts from the top bit of the form used: BF FF carries 14 set bits and so
    // reads as -1, not 16383.
    const IntCase cases[] = {
        {5, {0x80, 0x05}},
        {-1, {0xBF, 0xFF}},
        {-1, {0xDF, 0xFF, 0xFF, 0xFF}},
        {7, {0xE0, 0x00, 0x00, 0x00, 0x07}},
        {-64, {0xDF, 0xFF, 0xFF, 0xC0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(f_intlen(c.bytes[0]), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(f_decint(c.bytes.data()), c.value);
    }
}

TEST(ValueEncoding, LeadBytesThatStartNoIntegerAreRecognised)
{
    // Starts at 0xE1 because 0xE0 leads the five-byte form.
    for (unsigned b = 0xE1; b <= 0xFF; b++)
        EXPECT_EQ(f_intlen(b), 0) << b;
}

TEST(ValueEncoding, OldFormatIntegersCarryThirtyBitsInFourBytes)
{
    // E0 00 00 00 is a four-byte integer here, with only the top of its 30 bits set, hence -(1 <<
    // 29); f_intlen would take the same lead byte for five bytes.
    const IntCase cases[] = {
        {-1, {0x7F}},
        {100, {0x80, 0x64}},
        {(1 << 29) - 1, {0xDF, 0xFF, 0xFF, 0xFF}},  // the 29-bit form would read -1
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {-(1 << 29), {0xE0, 0x00, 0x00, 0x00}},
        {8192, {0xC0, 0x00, 0x20, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        ASSERT_EQ(f_oldintlen(c.bytes[0]), static_cast<int>(c.bytes.size()));
        EXPECT_EQ(f_decoldint(c.bytes.data()), c.value);
    }
}

TEST(ValueEncoding, RealsAreBigEndianSinglePrecision)
{
    const struct {
        double value;
        Bytes bytes;
    } cases[] = {
        {1.0, {0x3F, 0x80, 0x00, 0x00}},
        {-2.5, {0xC0, 0x20, 0x00, 0x00}},
        {0.0, {0x00, 0x00, 0x00, 0x00}},
        {1e300, {0x7F, 0x80, 0x00, 0x00}},   // beyond single range: infinity
        {-1e300, {0xFF, 0x80, 0x00, 0x00}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t b[4];
        f_encreal(b, c.value);
        EXPECT_EQ(Bytes(b, b + 4), c.bytes);
    }
    uint8_t b[4];
    // 0.1 has no exact binary form, so the value read back equals the rounded float, not the
    // double 0.1.
    f_encreal(b, 0.1);
    EXPECT_EQ(f_decreal(b), static_cast<double>(0.1f));
}

TEST(Checksum, IsTheUsualCrc32AndCanBeFedPiecewise)
{
    EXPECT_EQ(ck_crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ck_crc32(0, "", 0), 0u);
    const char *text = "The quick brown fox jumps over the lazy dog";
    size_t n = strlen(text);
    EXPECT_EQ(ck_crc32(0, text, n), 0x414FA339u);
    // The first sum is the start value of the second call. The cuts at 0 and n make one piece
    // empty, which must leave the sum unchanged.
    for (size_t cut = 0; cut <= n; cut++)
        EXPECT_EQ(ck_crc32(ck_crc32(0, text, cut), text + cut, n - cut), 0x414FA339u) << cut;
}
