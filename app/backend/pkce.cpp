/*
 * Makes a random verifier and derives from it the challenge that can be shown before the verifier
 * itself is revealed.
 */
#include "pkce.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace Pkce {

QString generateVerifier()
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";
    // Less the terminating zero: 66 characters, so bounded() yields indices 0 to 65.
    constexpr quint32 alphabetSize = sizeof(alphabet) - 1;
    QString verifier;
    verifier.reserve(64);
    auto *random = QRandomGenerator::system();
    for (int i = 0; i < 64; ++i)
        verifier.append(QLatin1Char(alphabet[random->bounded(alphabetSize)]));
    return verifier;
}

QString challengeS256(const QString &verifier)
{
    const QByteArray digest =
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    // The 32 digest bytes become 43 characters.
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace Pkce
