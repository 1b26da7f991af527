// The SHA-1 challenge login of a server that greets with a block.
#include "connection/zc_login.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "connection/zc_connection.h"
#include "zcapi4.h"

namespace {

constexpr char kBanner[] = "zelvaCore";
constexpr size_t kBannerSize = 9;
constexpr size_t kChallengeOffset = 64;
constexpr size_t kVersionOffset = 96;
constexpr size_t kUserOffset = 44;
constexpr size_t kUserSize = 16;
constexpr size_t kAnswerLengthOffset = 60;
constexpr size_t kAnswerOffset = 62;
constexpr size_t kResultOffset = 8;

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool sha1(const void* data, size_t length, uint8_t* digest) {
    unsigned int size = 0;
    return EVP_Digest(data, length, digest, &size, EVP_sha1(), nullptr) == 1 &&
           size == kZCChallengeSize;
}

}  // namespace

ZCGreeting zc_parse_greeting(const uint8_t* greeting) {
    ZCGreeting g;
    // The marker is searched as a zero-terminated text from offset 0, so it
    // counts only before the first zero byte.
    char text[kZCGreetingSize + 1];
    std::memcpy(text, greeting, kZCGreetingSize);
    text[kZCGreetingSize] = '\0';
    g.hs = std::strstr(text, "hs") != nullptr;
    g.banner_matched = std::memcmp(greeting, kBanner, kBannerSize) == 0;
    g.version = be32(greeting + kVersionOffset);
    g.challenge = greeting + kChallengeOffset;
    return g;
}

int zc_protocol_level(bool banner_matched, uint32_t version) {
    if (!banner_matched || version <= 0x40000) return 0;
    return version <= 0x50000 ? 1 : 2;
}

bool zc_challenge_answer(std::string_view password, const uint8_t* challenge, uint8_t* answer) {
    uint8_t a[kZCChallengeSize];
    uint8_t b[kZCChallengeSize];
    uint8_t input[2 * kZCChallengeSize];
    uint8_t c[kZCChallengeSize];
    if (!sha1(password.data(), password.size(), a) || !sha1(a, sizeof a, b)) return false;
    std::memcpy(input, challenge, kZCChallengeSize);
    std::memcpy(input + kZCChallengeSize, b, kZCChallengeSize);
    if (!sha1(input, sizeof input, c)) return false;
    for (size_t i = 0; i < kZCChallengeSize; ++i) answer[i] = c[i] ^ a[i];
    return true;
}

bool zc_build_login_record(std::string_view user, std::string_view password,
                           const uint8_t* challenge, uint8_t* record) {
    std::memset(record, 0, kZCLoginRecordSize);
    std::memcpy(record + kUserOffset, user.data(), std::min(user.size(), kUserSize));
    if (password.empty()) return true;
    record[kAnswerLengthOffset] = 0;
    record[kAnswerLengthOffset + 1] = static_cast<uint8_t>(kZCChallengeSize);
    return zc_challenge_answer(password, challenge, record + kAnswerOffset);
}

// Phase 1: the greeting. Its fields decide the timestamp width, the version
// and the protocol level.
int ZCConnection::read_greeting() {
    int rc = buffer.available() == 0 ? buffer.read_block() : 0;
    if (rc != 0 || buffer.available() != kZCGreetingSize) {
        std::fprintf(stderr, "login to %s phase 1 error %d\n", host.c_str(), rc);
        return ZC_ERR_COMM;
    }
    return 0;
}

// Phase 2: the answer to the challenge.
int ZCConnection::send_login_record(const uint8_t* challenge) {
    uint8_t record[kZCLoginRecordSize];
    if (!zc_build_login_record(user, password, challenge, record)) return ZC_ERR_NO_MEMORY;
    int rc = buffer.write_bytes(record, sizeof record);
    if (rc == 0) rc = buffer.send_block(true);
    if (rc != 0) {
        std::fprintf(stderr, "login to %s phase 2 error %d\n", host.c_str(), rc);
        return ZC_ERR_COMM;
    }
    return 0;
}

// Phase 3: the server's verdict, a signed result at bytes 8-11.
int ZCConnection::read_login_reply() {
    buffer.reset(3);
    int rc = buffer.read_block();
    size_t size = rc == 0 ? buffer.available() : 0;
    uint8_t reply[kZCLoginReplySize];
    if (rc != 0 || size != kZCLoginReplySize || buffer.read_bytes(reply, sizeof reply) != 0) {
        std::fprintf(stderr, "login to %s phase 3 error=%d, size=%d\n", host.c_str(), rc,
                     static_cast<int>(size));
        return ZC_ERR_COMM;
    }
    buffer.reset(3);
    return static_cast<int32_t>(be32(reply + kResultOffset));
}

// The login travels uncompressed whatever mode the buffer kept from an
// earlier session on this connection, so a reconnect starts exactly like
// the first contact; the mode is restored afterwards (open() then applies
// option 0x10).
int ZCConnection::login() {
    int rc = read_greeting();
    uint8_t greeting[kZCGreetingSize];
    if (rc == 0 && buffer.read_bytes(greeting, sizeof greeting) != 0) rc = ZC_ERR_COMM;
    if (rc != 0) return rc;
    ZCGreeting g = zc_parse_greeting(greeting);
    time_as_double = g.hs;
    server_version = static_cast<int32_t>(g.version);
    banner_matched = g.banner_matched;
    protocol_level = zc_protocol_level(g.banner_matched, g.version);
    int mode = buffer.compression();
    buffer.set_compression(ZCBuffer::kNone);
    rc = send_login_record(g.challenge);
    if (rc == 0) rc = read_login_reply();
    buffer.set_compression(mode);
    return rc;
}
