/*
 * Keeps the release builds in one table, created on the first call and shared by reference
 * afterwards, and looks rows up by target word.
 */
#include "build_target.h"

const QList<BuildTarget> &buildTargets()
{
    static const QList<BuildTarget> targets{
        {QStringLiteral("Android APK"), QStringLiteral("apk"),
         QStringLiteral("flutter build apk --release"),
         QStringLiteral("build/app/outputs/apk/release/app-release.apk")},
        {QStringLiteral("Web"), QStringLiteral("web"),
         QStringLiteral("flutter build web --release"), QStringLiteral("build/web")},
        {QStringLiteral("Appbundle"), QStringLiteral("appbundle"),
         QStringLiteral("flutter build appbundle --release"),
         QStringLiteral("build/app/outputs/bundle/release/app-release.aab")},
    };
    return targets;
}

std::optional<BuildTarget> findBuildTarget(const QString &target)
{
    // Only the argument is lowered, so the table's targets must be lower case: "APK" finds "apk",
    // an unknown word gives nullopt.
    const QString wanted = target.toLower();
    for (const BuildTarget &row : buildTargets()) {
        if (row.target == wanted)
            return row;
    }
    return std::nullopt;
}
