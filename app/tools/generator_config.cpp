#include "generator_config.h"

#include "core/text.h"

#include <QStringList>

#include <algorithm>

namespace GeneratorConfig {

namespace {

const QStringList kIconLines{
    QStringLiteral("icons_launcher:"),    QStringLiteral("  image_path: \"assets/Applogo.png\""),
    QStringLiteral("  platforms:"),       QStringLiteral("    android:"),
    QStringLiteral("      enable: true"), QStringLiteral("    ios:"),
    QStringLiteral("      enable: true"), QStringLiteral("    web:"),
    QStringLiteral("      enable: true"),
};

const QStringList kSplashHead{
    QStringLiteral("flutter_native_splash:"),
    QStringLiteral("  android: true"),
    QStringLiteral("  ios: true"),
    QStringLiteral("  web: true"),
};

QString block(const QStringList &lines)
{
    return QStringLiteral("\n\n") + lines.join(u'\n') + u'\n';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QString iconBlock()
{
    return block(kIconLines);
}

QString iconPresenceTest()
{
    return kIconLines.join(u'\n');
}

QString splashBlock(const QString &colour)
{
    return block(kSplashHead + QStringList{QStringLiteral("  color: \"") + colour + u'"',
                                           QStringLiteral("  image: \"assets/Splashlogo.png\"")});
}

QString splashPresenceTest()
{
    return kSplashHead.join(u'\n');
}

QString appendBlock(const QString &pubspec, const QString &block, const QString &presenceTest)
{
    if (pubspec.contains(presenceTest))
        return pubspec;
    qsizetype end = pubspec.size();
    while (end > 0 && isWhiteSpace(pubspec[end - 1].unicode()))
        --end;
    return pubspec.first(end) + block;
}

bool isValidSplashColour(const QString &colour)
{
    return colour.size() == 7 && colour[0] == u'#' &&
           std::all_of(colour.begin() + 1, colour.end(), isHexDigit);
}

QString splashColourText(std::uint32_t argb)
{
    return u'#' + QString::number(argb, 16).rightJustified(8, u'0').mid(2);
}

} // namespace GeneratorConfig
