#pragma once

#include <QString>
#include <QStringList>

namespace GradleSigningPatch {
struct Dialect;
}

// The edit of an Android app module's build.gradle (Groovy) that makes release builds use the
// upload key from key.properties.
namespace BuildGradleSigning {

// Loads key.properties into `keystoreProperties`; stands directly before the android block.
extern const QString keystoreLoaderBlock;
// The release signing configuration's statements.
extern const QStringList configLines;
// The signingConfigs block as it opens an android block indented by four spaces.
extern const QString signingConfigsBlock;
// The release build type's statement naming the release configuration.
extern const QString releaseStatement;

const GradleSigningPatch::Dialect &dialect();

// GradleSigningPatch::apply in Groovy.
QString patch(const QString &text, const QString &scriptName = QStringLiteral("build.gradle"));

} // namespace BuildGradleSigning
