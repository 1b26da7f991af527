// The pieces of the login exchange that do not need a socket: the greeting's
// fields, the protocol level, the SHA-1 challenge answer and the login record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr size_t kZCGreetingSize = 100;     // payload of the server's greeting block
constexpr size_t kZCLoginRecordSize = 100;  // payload of the client's answer
constexpr size_t kZCLoginReplySize = 16;    // payload of the server's verdict
constexpr size_t kZCChallengeSize = 20;     // also the SHA-1 digest size

struct ZCGreeting {
    bool hs = false;             // "hs" in the text: 8-byte timestamps
    bool banner_matched = false; // starts with "zelvaCore"
    uint32_t version = 0;        // bytes 96-99, big-endian
    const uint8_t* challenge = nullptr;  // bytes 64-83 of the parsed greeting
};

// Reads the fields of a 100-byte greeting (which must outlive the result).
ZCGreeting zc_parse_greeting(const uint8_t* greeting);

// 0 unless the banner matched and the version is above 0x40000; then 1 up to
// 0x50000 and 2 from 0x50001 on.
int zc_protocol_level(bool banner_matched, uint32_t version);

// answer = SHA1(challenge + SHA1(SHA1(password))) XOR SHA1(password).
// False when the digest could not be computed.
bool zc_challenge_answer(std::string_view password, const uint8_t* challenge, uint8_t* answer);

// The 100-byte login record: user at 44 (at most 16 bytes, zero-padded, not
// terminated at 16), answer length at 60 (20, or 0 for an empty password),
// answer at 62 (zeros for an empty password). False when the digest failed.
bool zc_build_login_record(std::string_view user, std::string_view password,
                           const uint8_t* challenge, uint8_t* record);
