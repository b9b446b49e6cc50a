/*
 * Draws random bytes from OpenSSL and shapes them as tokens and UUIDs. Both go through bytes(),
 * which throws when OpenSSL cannot deliver, so unfilled data is not handed on.
 */
#include "secure_random.h"

#include "jwt.h"

#include <openssl/rand.h>

#include <cstdio>
#include <stdexcept>

namespace SecureRandom {

std::string bytes(size_t count)
{
    std::string out(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), int(count)) != 1)
        throw std::runtime_error("no secure random bytes available");
    return out;
}

std::string token(size_t byteCount)
{
    return base64UrlEncode(bytes(byteCount));
}

std::string uuid()
{
    std::string raw = bytes(16);
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 the variant,
    // binary 10: 0xAB turns into 0x4B in the first, 0xFF into 0xBF in the second.
    raw[6] = char((raw[6] & 0x0F) | 0x40);
    raw[8] = char((raw[8] & 0x3F) | 0x80);
    char text[37];
    const auto *b = reinterpret_cast<const unsigned char *>(raw.data());
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

} // namespace SecureRandom
