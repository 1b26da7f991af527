// The greeting block and the check of the client's login record.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/zc_sim.h"

namespace zcsim {

using Challenge = std::array<uint8_t, 20>;
using Digest = std::array<uint8_t, 20>;

// 20 bytes from the operating system's CSPRNG; false if none were available.
bool fresh_challenge(Challenge& out);

// The 100-byte greeting: a zero-terminated text at 0 (the banner when
// configured, then " hs" when configured), the challenge at 64 and the
// version big-endian at 96. The text is terminated well before 64, so the
// random challenge is never part of the searched text.
std::array<uint8_t, 100> make_greeting(const Config& config, const Challenge& challenge);

// answer = SHA1(challenge || SHA1(SHA1(pw))) XOR SHA1(pw). False on a
// digest failure.
bool challenge_answer(const std::string& password, const Challenge& challenge, Digest& out);

// 0 when the record logs in a configured user; otherwise the refusal code
// (unknown_user_code or wrong_password_code). `user` receives the name.
int32_t check_login(const Config& config, const Challenge& challenge,
                    const uint8_t (&record)[100], std::string& user);

}  // namespace zcsim
