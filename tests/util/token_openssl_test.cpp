// Tokens agree with the openssl command-line tool on the filled input.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "zcapi4.h"

namespace {

// Writes each byte as two lowercase hex digits, the form the -K and -iv options take; the unsigned
// char loop variable keeps bytes above 0x7f from turning negative.
std::string hex_of(const std::string& s) {
    std::string out;
    char buf[3];
    for (unsigned char c : s) {
        std::snprintf(buf, sizeof buf, "%02x", c);
        out += buf;
    }
    return out;
}

// The fill rule, written out independently of the library: below 16 bytes
// with the fill count, otherwise zeros up to a multiple of 16.
std::string filled(const std::string& data) {
    // Under 16 bytes the input is filled to 16 with bytes equal to the fill count, e.g. 5 bytes
    // get eleven 0x0b bytes; otherwise zeros reach the next multiple of 16, so 20 bytes get 12
    // zeros and 32 get none because of the outer modulo.
    if (data.size() < 16) return data + std::string(16 - data.size(), static_cast<char>(16 - data.size()));
    return data + std::string((16 - data.size() % 16) % 16, '\0');
}

// Runs a shell command and returns its output with trailing line ends removed; a failed popen
// returns text that can never equal a token.
std::string run(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return "popen failed";
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class OpensslCli : public testing::Test {
protected:
    void SetUp() override {
        // Skips the whole fixture when no openssl tool is found; mkstemp creates a uniquely named
        // file, and its descriptor is closed because the file is later written by name.
        if (std::system("openssl version > /dev/null 2>&1") != 0) GTEST_SKIP() << "openssl tool not installed";
        char name[] = "/tmp/zc_token_XXXXXX";
        const int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path_ = name;
    }
    void TearDown() override {
        // The path is empty when SetUp skipped before creating the file, so nothing is removed
        // then.
        if (!path_.empty()) std::remove(path_.c_str());
    }

    // Fills the data here, so openssl runs with -nopad and encrypts exactly these bytes with
    // AES-128-CBC under the hex key and IV; the cipher text is then Base64-encoded on one line
    // (-A).
    std::string reference_token(const std::string& data) {
        FILE* f = std::fopen(path_.c_str(), "wb");
        const std::string plain = filled(data);
        std::fwrite(plain.data(), 1, plain.size(), f);
        std::fclose(f);
        return run("openssl enc -aes-128-cbc -nopad -K " + hex_of("qwhzrtvkbnsdlpfy") + " -iv " +
                   hex_of("7305918264730195") + " -in " + path_ + " | openssl base64 -A");
    }

    std::string path_;
};

// Printable characters from 0x20 to 0x7e; adding n makes the content differ between lengths.
std::string sample(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(0x20 + (i * 37 + n) % 95);
    return s;
}

TEST_F(OpensslCli, TokensMatchForEveryShortLengthAndSomeLongOnes) {
    std::vector<size_t> lengths;
    // Every length from 1 to 64 covers both fill rules and several block counts; 4092 is the
    // longest input the encoder takes.
    for (size_t n = 1; n <= 64; ++n) lengths.push_back(n);
    for (size_t n : {100, 1000, 3072, 4092}) lengths.push_back(n);
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::string data = sample(n);
        int len = -1;
        char* token = zc2_token_encode(&len, data.data(), static_cast<int>(n));
        ASSERT_NE(token, nullptr);
        const std::string expected = reference_token(data);
        EXPECT_EQ(std::string(token), expected);
        EXPECT_EQ(len, static_cast<int>(expected.size()));
        zc2_free_text(token);
    }
}

// Bytes of every value, zeros included, go through unchanged.
TEST_F(OpensslCli, BinaryInputMatches) {
    std::string data(256, '\0');
    // Bytes run from 255 down to 0, so the zero byte comes last.
    for (int i = 0; i < 256; ++i) data[i] = static_cast<char>(255 - i);
    int len = 0;
    char* token = zc2_token_encode(&len, data.data(), 256);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(std::string(token), reference_token(data));
    zc2_free_text(token);
}

}  // namespace
