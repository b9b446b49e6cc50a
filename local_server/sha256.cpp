#include "sha256.h"

#include <openssl/evp.h>

std::string sha256(std::string_view data)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char *>(digest), length);
}

std::string sha256Hex(std::string_view data)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : sha256(data)) {
        out += digits[c >> 4];
        out += digits[c & 0x0F];
    }
    return out;
}
