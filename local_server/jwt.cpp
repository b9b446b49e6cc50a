/*
 * Converts bytes to and from base64url text, and uses that to sign and check HS256 tokens.
 * verify() takes a token through form, algorithm, signature and expiry in that order, and hands
 * out the claims only when each step has passed.
 */
#include "jwt.h"

#include "json_text.h"
#include "sha256.h"
#include "time_text.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

int alphabetIndex(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '-')
        return 62;
    if (c == '_')
        return 63;
    return -1;
}

} // namespace

std::string base64UrlEncode(std::string_view bytes)
{
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    unsigned value = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        // Older bits may shift off the top of `value` without harm, because just the lowest `bits`
        // of it are still to be written.
        value = (value << 8) | c;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(value >> bits) & 0x3F];
        }
    }
    // Fills the last character with zero bits on the right: the byte 'A' (01000001) gives 010000,
    // then the leftover 01 becomes 010000, so the text is "QQ".
    if (bits > 0)
        out += kAlphabet[(value << (6 - bits)) & 0x3F];
    return out;
}

std::optional<std::string> base64UrlDecode(std::string_view text)
{
    while (!text.empty() && text.back() == '=')
        text.remove_suffix(1);
    // A single character past a group of four carries 6 bits, too few for a byte, so no input
    // encodes to such a length.
    if (text.size() % 4 == 1)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const int index = alphabetIndex(c);
        if (index < 0)
            return std::nullopt;
        value = (value << 6) | unsigned(index);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += char((value >> bits) & 0xFF);
        }
    }
    return out;
}

namespace Jwt {

std::string sign(const Json &claims, const std::string &secret)
{
    const std::string input =
        base64UrlEncode(R"({"alg":"HS256","typ":"JWT"})") + '.' + base64UrlEncode(claims.dump());
    return input + '.' + base64UrlEncode(hmacSha256(input, secret));
}

Verified verify(std::string_view token, const std::string &secret)
{
    const size_t first = token.find('.');
    const size_t second = first == std::string_view::npos ? first : token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos)
        return {Failure::Malformed, {}};

    const auto header = base64UrlDecode(token.substr(0, first));
    const auto payload = base64UrlDecode(token.substr(first + 1, second - first - 1));
    const auto signature = base64UrlDecode(token.substr(second + 1));
    if (!header || !payload || !signature)
        return {Failure::Malformed, {}};
    const Json headerJson = JsonText::parse(*header);
    Json claims = JsonText::parse(*payload);
    if (!headerJson.is_object() || !claims.is_object())
        return {Failure::Malformed, {}};
    // Only HS256: "none" or an asymmetric algorithm named by the token itself must never pass.
    if (headerJson.value("alg", std::string()) != "HS256")
        return {Failure::BadSignature, {}};

    // Computed over the two encoded parts as received; JSON dumped again could differ in its bytes
    // and so in its signature.
    const std::string expected = hmacSha256(token.substr(0, second), secret);
    // The sizes must match first, because CRYPTO_memcmp reads expected.size() bytes from both. Its
    // time does not depend on where they differ.
    if (signature->size() != expected.size() ||
        CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) != 0)
        return {Failure::BadSignature, {}};

    if (claims.contains("exp")) {
        if (!claims["exp"].is_number())
            return {Failure::Malformed, {}};
        // The exp second itself is already too late: with exp 1000 a token passes at 999 and is
        // expired at 1000.
        if (claims["exp"].get<double>() <= double(nowSeconds()))
            return {Failure::Expired, {}};
    }
    return {Failure::None, std::move(claims)};
}

} // namespace Jwt
