/*
 * Turns a password into a text record and checks a password against one. Both directions go
 * through one PBKDF2 step, and the record supplies its own iteration count and salt, so a check
 * repeats the work the record was made with. A record that does not parse counts as a mismatch,
 * while a failure inside OpenSSL throws.
 */
#include "password_hash.h"

#include "jwt.h"
#include "secure_random.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <charconv>
#include <stdexcept>

namespace {

constexpr size_t kHashBytes = 32;

std::string derive(const std::string &password, const std::string &salt, int iterations)
{
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()), int(salt.size()),
                          iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

namespace PasswordHash {

std::string make(const std::string &password, int iterations)
{
    const std::string salt = SecureRandom::bytes(16);
    return "pbkdf2-sha256$" + std::to_string(iterations) + '$' + base64UrlEncode(salt) + '$' +
           base64UrlEncode(derive(password, salt, iterations));
}

bool verify(const std::string &password, const std::string &stored)
{
    const std::string prefix = "pbkdf2-sha256$";
    if (stored.compare(0, prefix.size(), prefix) != 0)
        return false;
    const size_t a = prefix.size();
    const size_t b = stored.find('$', a);
    // Without a second '$', b is npos and is passed on as it is, since npos + 1 would wrap to 0
    // and search from the start.
    const size_t c = b == std::string::npos ? b : stored.find('$', b + 1);
    if (c == std::string::npos)
        return false;
    int iterations = 0;
    // from_chars stops at the first character that is no digit, so "12x" is caught by the end test
    // and an empty count by the error code.
    const auto [end, ec] = std::from_chars(stored.data() + a, stored.data() + b, iterations);
    if (ec != std::errc() || end != stored.data() + b || iterations < 1)
        return false;
    const auto salt = base64UrlDecode(std::string_view(stored).substr(b + 1, c - b - 1));
    const auto hash = base64UrlDecode(std::string_view(stored).substr(c + 1));
    if (!salt || !hash || hash->size() != kHashBytes)
        return false;
    const std::string candidate = derive(password, *salt, iterations);
    // The time of this comparison does not depend on where the first difference lies. The size
    // test above keeps it within the decoded hash.
    return CRYPTO_memcmp(candidate.data(), hash->data(), kHashBytes) == 0;
}

void burn(const std::string &password, int iterations)
{
    derive(password, std::string(16, 'x'), iterations);
}

} // namespace PasswordHash
