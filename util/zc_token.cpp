// Tokens: a short text encrypted with AES-128-CBC under the library's key
// and initialisation vector, written in Base64.
//
// Every call builds its own cipher context, so token calls may run on several
// threads at once (no cipher state is shared between calls).
#include <openssl/evp.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <vector>

#include "util/zc_base64.h"
#include "zcapi4.h"

namespace {

constexpr unsigned char kKey[] = "qwhzrtvkbnsdlpfy";
constexpr unsigned char kIv[] = "7305918264730195";
constexpr int kMaxInput = 4092;
constexpr int kMaxToken = 4096;
constexpr size_t kBlock = 16;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// AES-128-CBC over whole blocks, padding off (the fill is ours); `out` gets
// in.size() bytes. False when the cipher cannot be set up.
bool aes_cbc(bool encrypt, std::span<const uint8_t> in, uint8_t* out) {
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return false;
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, kKey, kIv, encrypt ? 1 : 0) != 1) return false;
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int n = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &n, in.data(), static_cast<int>(in.size())) != 1) return false;
    if (EVP_CipherFinal_ex(ctx.get(), out + n, &tail) != 1) return false;
    return static_cast<size_t>(n + tail) == in.size();
}

// The input filled to whole blocks: below one block with bytes holding the
// fill count, above it with zeros.
std::vector<uint8_t> filled(const void* data, int length) {
    const auto n = static_cast<size_t>(length);
    if (n < kBlock) {
        std::vector<uint8_t> out(kBlock, static_cast<uint8_t>(kBlock - n));
        std::memcpy(out.data(), data, n);
        return out;
    }
    std::vector<uint8_t> out((n + kBlock - 1) / kBlock * kBlock, 0);
    std::memcpy(out.data(), data, n);
    return out;
}

// A malloc copy with a terminating zero, so callers may release it with free.
char* malloc_text(std::string_view text, int* out_length) {
    auto* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    *out_length = static_cast<int>(text.size());
    return out;
}

char* encode(int* out_length, const void* data, int length) {
    const std::vector<uint8_t> plain = filled(data, length);
    std::vector<uint8_t> cipher(plain.size());
    if (!aes_cbc(true, plain, cipher.data())) return nullptr;
    return malloc_text(zc::base64_encode(cipher), out_length);
}

char* decode(int* out_length, const char* token, int length) {
    std::vector<uint8_t> cipher = zc::base64_decode({token, static_cast<size_t>(length)});
    // A token this library made decodes to whole blocks; for any other the
    // missing bytes of the last block are taken as zeros.
    cipher.resize((cipher.size() + kBlock - 1) / kBlock * kBlock, 0);
    std::vector<uint8_t> plain(cipher.size() + 1, 0);
    if (!aes_cbc(false, cipher, plain.data())) return nullptr;
    const auto* text = reinterpret_cast<const char*>(plain.data());
    return malloc_text({text, std::strlen(text)}, out_length);
}

}  // namespace

extern "C" ZC_API char* zc2_token_encode(int* out_length, const void* data, int length) {
    if (!out_length || !data || length < 1 || length > kMaxInput) return nullptr;
    try {
        return encode(out_length, data, length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

extern "C" ZC_API char* zc2_token_decode(int* out_length, const char* token, int length) {
    if (!out_length || !token || length < 4 || length > kMaxToken || length % 4 != 0) return nullptr;
    try {
        return decode(out_length, token, length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

extern "C" ZC_API void zc2_free_text(char* text) { std::free(text); }
