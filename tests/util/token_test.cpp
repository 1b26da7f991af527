// Token encoding and decoding: lengths, limits, round trips, threads.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zcapi4.h"

namespace {

// Deleter for Text, so every returned token or decoded text is released with zc2_free_text.
struct FreeText {
    void operator()(char* t) const { zc2_free_text(t); }
};
using Text = std::unique_ptr<char, FreeText>;

// A dummy length stands in when the caller wants none, since a null length pointer makes the
// export refuse the call.
Text encode(const std::string& data, int* len = nullptr) {
    int dummy = 0;
    return Text(zc2_token_encode(len ? len : &dummy, data.data(), static_cast<int>(data.size())));
}

Text decode(const std::string& token, int* len = nullptr) {
    int dummy = 0;
    return Text(zc2_token_decode(len ? len : &dummy, token.data(), static_cast<int>(token.size())));
}

// Non-zero bytes, so the decoded text is not cut short.
std::string sample(size_t n, unsigned seed = 1) {
    std::string s(n, 'x');
    // Byte values run from 1 to 255 and never reach 0.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(1 + (i * 131 + seed * 7) % 255);
    return s;
}

TEST(TokenEncode, TokenLengthFollowsTheBlockCount) {
    for (size_t n = 1; n <= 48; ++n) {
        SCOPED_TRACE(n);
        int len = 0;
        Text t = encode(sample(n), &len);
        ASSERT_TRUE(t);
        const std::string token = t.get();
        EXPECT_EQ(len, static_cast<int>(token.size()));
        // Up to 16 bytes fill one block, longer inputs take ceil(n/16) blocks; Base64 of 16 bytes
        // is 24 characters ending "==" (16 mod 3 = 1), and of 32 bytes 44 characters ending in one
        // '=' (32 mod 3 = 2).
        const size_t blocks = n <= 16 ? 1 : (n + 15) / 16;
        EXPECT_EQ(token.size(), (blocks * 16 + 2) / 3 * 4);
        if (blocks == 1) {
            EXPECT_EQ(token.size(), 24u);
            EXPECT_EQ(token.substr(22), "==");
        } else if (blocks == 2) {
            EXPECT_EQ(token.size(), 44u);
            EXPECT_EQ(token.back(), '=');
        }
    }
}

TEST(TokenEncode, ArgumentLimits) {
    const std::string big = sample(4093);
    int len = 77;
    // Too long, zero or negative lengths and null length or data pointers are each refused, and
    // len keeps its value of 77 through every refusal.
    EXPECT_EQ(zc2_token_encode(&len, big.data(), 4093), nullptr);
    EXPECT_EQ(zc2_token_encode(&len, big.data(), 0), nullptr);
    EXPECT_EQ(zc2_token_encode(&len, big.data(), -1), nullptr);
    EXPECT_EQ(zc2_token_encode(nullptr, big.data(), 5), nullptr);
    EXPECT_EQ(zc2_token_encode(&len, nullptr, 5), nullptr);
    EXPECT_EQ(len, 77);
    Text t(zc2_token_encode(&len, big.data(), 4092));
    ASSERT_TRUE(t);
    // 4092 bytes get four zeros to reach 4096, whose Base64 is (4096 + 2) / 3 * 4 = 5464
    // characters.
    EXPECT_EQ(len, 5464);  // 4096 cipher bytes
}

TEST(TokenDecode, ArgumentLimits) {
    const std::string token = encode(sample(20)).get();
    int len = 77;
    // A length of 23, zero or a negative length is refused, as are null pointers and an over-long
    // token, and len is left as it was.
    EXPECT_EQ(zc2_token_decode(&len, token.data(), 23), nullptr);
    EXPECT_EQ(zc2_token_decode(&len, token.data(), 0), nullptr);
    EXPECT_EQ(zc2_token_decode(&len, token.data(), -4), nullptr);
    EXPECT_EQ(zc2_token_decode(nullptr, token.data(), 44), nullptr);
    EXPECT_EQ(zc2_token_decode(&len, nullptr, 44), nullptr);
    const std::string long_token(4100, 'A');
    EXPECT_EQ(zc2_token_decode(&len, long_token.data(), 4100), nullptr);
    EXPECT_EQ(len, 77);
    // The longest token accepted is that of 3072 bytes.
    const std::string data = sample(3072);
    const std::string longest = encode(data).get();
    ASSERT_EQ(longest.size(), 4096u);
    Text back = decode(longest, &len);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::string(back.get(), len), data);
}

TEST(TokenDecode, ShortTextsKeepTheirFill) {
    int len = 0;
    // "abc" was filled to 16 bytes with thirteen bytes of 13; the decoder cannot tell fill from
    // data, so all 16 come back, followed by a terminating zero.
    Text back = decode(encode("abc").get(), &len);
    ASSERT_TRUE(back);
    EXPECT_EQ(len, 16);
    EXPECT_EQ(std::string(back.get(), 16), "abc" + std::string(13, '\x0d'));
    EXPECT_EQ(back.get()[16], '\0');
}

TEST(TokenDecode, LongerTextsComeBackExact) {
    // From 16 bytes up the fill is zeros and decoding stops at the first zero byte, so these
    // zero-free samples come back at exactly their own length.
    for (size_t n : {16, 17, 20, 31, 32, 33, 100, 1000, 3000}) {
        SCOPED_TRACE(n);
        const std::string data = sample(n, static_cast<unsigned>(n));
        int len = 0;
        Text back = decode(encode(data).get(), &len);
        ASSERT_TRUE(back);
        EXPECT_EQ(len, static_cast<int>(n));
        EXPECT_EQ(std::string(back.get(), len), data);
    }
}

TEST(TokenDecode, TextEndsAtItsFirstZeroByte) {
    // The zero after "key" ends the decoded text, so len is 3 and the rest is not returned.
    const std::string data = std::string("key") + '\0' + std::string(20, 'z');
    int len = 0;
    Text back = decode(encode(data).get(), &len);
    ASSERT_TRUE(back);
    EXPECT_EQ(len, 3);
    EXPECT_STREQ(back.get(), "key");
}

// A damaged token decodes to some bytes; it is never read past its length.
TEST(TokenDecode, DamagedTokensDoNotFail) {
    for (const std::string& token : {std::string(24, '!'), std::string("====") , std::string("A===") ,
                                     std::string(40, '#') + "ab=c"}) {
        SCOPED_TRACE(token);
        // The copy holds exactly the token's bytes, so any read beyond the given length would go
        // outside the allocation and be reported by a memory checker.
        const std::unique_ptr<char[]> exact(new char[token.size()]);  // no terminator after it
        std::memcpy(exact.get(), token.data(), token.size());
        int len = -1;
        Text back(zc2_token_decode(&len, exact.get(), static_cast<int>(token.size())));
        ASSERT_TRUE(back);
        // Whatever bytes come out, the reported length must equal the string length up to the
        // first zero.
        EXPECT_EQ(len, static_cast<int>(std::strlen(back.get())));
    }
}

// Tokens are made on the main thread beforehand; each thread then encodes and decodes
// concurrently, counting mismatches in its own slot of wrong so no locking is needed.
TEST(TokenThreads, ConcurrentCallsGiveTheSameResults) {
    constexpr int kThreads = 8;
    std::vector<std::string> inputs, tokens;
    for (int i = 0; i < 24; ++i) {
        // Lengths run from 16 to 867 in steps of 37, all at least 16, so each round trip is exact.
        inputs.push_back(sample(16 + i * 37, i));
        tokens.push_back(encode(inputs.back()).get());
    }
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                // The stride of 7 per thread makes threads hit the same inputs in the same rounds.
                const size_t i = (t * 7 + round) % inputs.size();
                Text token = encode(inputs[i]);
                int len = 0;
                Text back = decode(tokens[i], &len);
                if (!token || tokens[i] != token.get()) ++wrong[t];
                if (!back || std::string(back.get(), len) != inputs[i]) ++wrong[t];
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// Freeing null must return without effect.
TEST(FreeText, NullIsIgnored) { zc2_free_text(nullptr); }

}  // namespace
