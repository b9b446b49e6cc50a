/*
 * Wraps OpenSSL's one-shot digest and HMAC calls so that callers pass string views and get the
 * result back as a std::string, either raw or as hex text.
 */
#include "sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

std::string sha256(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    // The explicit length matters: a digest may contain zero bytes, which would end a C string
    // early.
    return std::string(reinterpret_cast<const char *>(digest), length);
}

std::string sha256Hex(std::string_view data)
{
    return hexText(sha256(data));
}

std::string hmacSha256(std::string_view data, std::string_view key)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), int(key.size()),
         reinterpret_cast<const unsigned char *>(data.data()), data.size(), digest, &length);
    return std::string(reinterpret_cast<const char *>(digest), length);
}

std::string hexText(std::string_view bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        // High nibble first, so byte 0x0A becomes "0a" and the text is twice as long as the input.
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}
