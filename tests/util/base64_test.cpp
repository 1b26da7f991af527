// The Base64 coder of the tokens against RFC 4648's test vectors.
#include <gtest/gtest.h>

#include "util/zc_base64.h"

using namespace zc;

namespace {

// Views the string's bytes as the span the encoder takes, without copying them.
std::span<const uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(Base64, Rfc4648Vectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    // Each vector is checked both ways: the plain text must encode to the coded form and the coded
    // form must decode back to it.
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(base64_encode(bytes_of(plain)), coded);
        const std::vector<uint8_t> back = base64_decode(coded);
        EXPECT_EQ(std::string(back.begin(), back.end()), plain);
    }
    // An empty input encodes to an empty string, with no padding characters.
    EXPECT_EQ(base64_encode({}), "");
}

TEST(Base64, AllByteValuesAndBothSpecialCharacters) {
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
    // With all 256 byte values in the input, every six-bit group occurs, so both non-alphanumeric
    // characters of the alphabet appear and a mistake in either breaks the round trip.
    const std::string coded = base64_encode(bytes_of(all));
    EXPECT_NE(coded.find('+'), std::string::npos);
    EXPECT_NE(coded.find('/'), std::string::npos);
    const std::vector<uint8_t> back = base64_decode(coded);
    EXPECT_EQ(std::string(back.begin(), back.end()), all);
}

TEST(Base64, ForeignCharactersCountAsZeroBits) {
    // The decoder never rejects input: foreign characters add zero bits, so "!!!!" gives the same
    // three zero bytes as "AAAA", and one '=' at the end of "/w!=" leaves two bytes.
    EXPECT_EQ(base64_decode("!!!!"), std::vector<uint8_t>({0, 0, 0}));
    EXPECT_EQ(base64_decode("AA!A"), std::vector<uint8_t>({0, 0, 0}));
    EXPECT_EQ(base64_decode("/w!="), std::vector<uint8_t>({0xff, 0x00}));
    // '=' second-last drops two bytes whatever the last character is.
    EXPECT_EQ(base64_decode("/w=A"), std::vector<uint8_t>({0xff}));
}

}  // namespace
