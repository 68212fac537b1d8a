// Every decoder and converter fed random bytes, biased towards the characters
// that steer them, in buffers of exactly their size: the address sanitizer turns
// any read or write outside them into a failure.

#include "store/AttachmentDecoder.h"
#include "store/Base64.h"
#include "store/Jis.h"
#include "store/MimeHeader.h"
#include "store/QuotedPrintable.h"
#include "store/UuCode.h"
#include "store/Uudecoder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string_view>

namespace {

// Input held in a heap block of exactly its length, without a terminator.
class ExactInput {
public:
    // An empty string still gets a block of one byte while m_size stays 0, so View() then gives a
    // real pointer with length 0.
    explicit ExactInput(const std::string& s) : m_data(new char[s.size() ? s.size() : 1]), m_size(s.size())
    {
        std::copy(s.begin(), s.end(), m_data.get());
    }
    std::string_view View() const { return {m_data.get(), m_size}; }

private:
    std::unique_ptr<char[]> m_data;
    size_t m_size;
};

// The length is anything from 0 to maxLength inclusive. About half the bytes come from the
// steering set and the rest are any of the 256 values, zero bytes included.
std::string RandomText(std::mt19937& rnd, size_t maxLength)
{
    // A hex escape takes in every hex digit that follows it, so \x1B and \x0F must stay in front
    // of characters that are not hex digits.
    static const std::string steering = "=?\r\n \t\x1B$(B@JH\x0E\x0F\"<>`MbeginndYWJj+/-0";
    const size_t n = rnd() % (maxLength + 1);
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        if (rnd() % 2)
            s += steering[rnd() % steering.size()];
        else
            s += static_cast<char>(rnd() % 256);
    }
    return s;
}

}  // namespace

TEST(EncoderRandomInput, StaysInsideItsBuffers)
{
    // The fixed seed gives the same inputs on every run, so a failing round can be repeated.
    std::mt19937 rnd(20261226);
    for (int round = 0; round < 3000; ++round) {
        const std::string text = RandomText(rnd, 120);
        const ExactInput in(text);
        // From 0 to 63 and independent of the input's length, so that outputs too small for the
        // result come up often.
        const size_t size = rnd() % 64;
        std::unique_ptr<char[]> dst(new char[size ? size : 1]);

        // The count must stay below the buffer size. With size 0 the bound becomes 1, so only 0
        // passes.
        EXPECT_LT(Base64DecodeLine(in.View(), dst.get(), size), size ? size : 1);
        EXPECT_LT(DecodeQuotedPrintable(in.View(), dst.get(), size), size ? size : 1);
        const size_t jis = SjisToJis(dst.get(), in.View(), size);
        EXPECT_TRUE(size == 0 ? jis == 0 : jis + 1 <= size);
        if (size)
            Base64Encode(text.size(), text.data(), dst.get(), size);

        CUudecoder decoder;
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
        const int n = decoder.UudecodeLine(in.View(), bytes.get(), size);
        // Output is judged in whole groups of three: n = 4 rounds up to 6, so size must be at
        // least 6.
        EXPECT_TRUE(n == -1 || static_cast<size_t>((n + 2) / 3 * 3) <= size);

        std::string out;
        JisToSjis(out, in.View(), rnd() % 2);
        EXPECT_LE(out.size(), text.size());
        // Calls without an EXPECT around them are judged by the sanitizer alone.
        DecodeMimeHeader(in.View());
        std::string header;
        EXPECT_LE(EncodeMimeHeader(header, in.View(), size), text.size());
        EXPECT_LE(header.size(), size);
        ExtractAttachments(in.View(), nullptr);
        RemoveHeaderFields(in.View());
        for (int kind = 0; kind <= 5; ++kind)
            DecodeAttachment(kind, in.View(), out);
    }
}
