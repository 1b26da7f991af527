/*
 * The greeting is built from the banner text, a fresh random challenge and the server version.
 * check_login then checks the client's 100-byte login record against the configured users, using
 * that same challenge. The user's name is taken from the record and looked up. A user without a
 * password must send an empty answer. Otherwise the 20-byte answer must equal challenge_answer(),
 * which is computed with OpenSSL SHA-1.
 */
#include "sim/zc_sim_login.h"

#include <algorithm>
#include <cstring>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace zcsim {
namespace {

// Login record layout: a name of up to 16 bytes at 44, a big-endian answer length at 60 and 61,
// and a 20-byte answer from 62 to 81.
constexpr size_t kNameAt = 44, kNameMax = 16, kAnswerLenAt = 60, kAnswerAt = 62;

bool sha1(const uint8_t* data, size_t length, Digest& out) {
    unsigned int n = 0;
    // A digest only counts when EVP_Digest succeeds and yields exactly 20 bytes.
    return EVP_Digest(data, length, out.data(), &n, EVP_sha1(), nullptr) == 1 && n == 20;
}

// Names are compared over at most 16 bytes: the record's field is cut there
// and not terminated when full.
std::string record_name(const uint8_t (&record)[100]) {
    auto first = reinterpret_cast<const char*>(record + kNameAt);
    return std::string(first, strnlen(first, kNameMax));
}

const User* find_user(const Config& config, const std::string& name) {
    for (const User& u : config.users)
        if (u.name.substr(0, kNameMax) == name) return &u;
    return nullptr;
}

}  // namespace

bool fresh_challenge(Challenge& out) { return RAND_bytes(out.data(), 20) == 1; }

std::array<uint8_t, 100> make_greeting(const Config& config, const Challenge& challenge) {
    std::array<uint8_t, 100> g{};
    std::string text = config.banner ? "zelvaCore" : "otherCore";
    text += " sim";
    if (config.hs) text += " hs";
    std::memcpy(g.data(), text.data(), text.size());  // at most 16 bytes, zero after
    std::copy(challenge.begin(), challenge.end(), g.begin() + 64);
    // The version goes in big-endian: 0x30200 gives the bytes 00 03 02 00 at 96 to 99.
    for (int i = 0; i < 4; ++i) g[96 + i] = static_cast<uint8_t>(config.server_version >> (24 - 8 * i));
    return g;
}

bool challenge_answer(const std::string& password, const Challenge& challenge, Digest& out) {
    Digest a, b, c;
    uint8_t joined[40];
    if (!sha1(reinterpret_cast<const uint8_t*>(password.data()), password.size(), a)) return false;
    if (!sha1(a.data(), a.size(), b)) return false;
    std::copy(challenge.begin(), challenge.end(), joined);
    std::copy(b.begin(), b.end(), joined + 20);
    if (!sha1(joined, sizeof joined, c)) return false;
    for (size_t i = 0; i < 20; ++i) out[i] = c[i] ^ a[i];
    return true;
}

int32_t check_login(const Config& config, const Challenge& challenge,
                    const uint8_t (&record)[100], std::string& user) {
    user = record_name(record);
    const User* u = find_user(config, user);
    if (!u) return config.unknown_user_code;
    // For example, the bytes 0x00 and 0x14 give a length of 20.
    unsigned answer_len = static_cast<unsigned>(record[kAnswerLenAt]) << 8 | record[kAnswerLenAt + 1];
    const uint8_t* answer = record + kAnswerAt;
    if (u->password.empty()) {
        // No password: answer length 0 and twenty zero bytes.
        bool zeros = std::all_of(answer, answer + 20, [](uint8_t b) { return b == 0; });
        return answer_len == 0 && zeros ? 0 : config.wrong_password_code;
    }
    Digest expected;
    // Any length other than 20 is refused before a digest is computed.
    if (answer_len != 20 || !challenge_answer(u->password, challenge, expected))
        return config.wrong_password_code;
    return std::equal(expected.begin(), expected.end(), answer) ? 0 : config.wrong_password_code;
}

}  // namespace zcsim
