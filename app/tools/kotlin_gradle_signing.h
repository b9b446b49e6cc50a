#pragma once

#include <QString>
#include <QStringList>

namespace GradleSigningPatch {
struct Dialect;
}

// The edit of an Android app module's build.gradle.kts (Kotlin DSL) that makes release builds use
// the upload key from key.properties: the Kotlin words for what BuildGradleSigning writes in
// Groovy, under the same rules.
namespace KotlinGradleSigning {

extern const QStringList importLines;
extern const QString keystoreLoaderBlock;
extern const QStringList configLines;
// The signingConfigs block as it opens an android block indented by four spaces.
extern const QString signingConfigsBlock;
extern const QString releaseStatement;

const GradleSigningPatch::Dialect &dialect();

// BuildGradleSigning::patch in Kotlin, plus the imports the loader needs at the top of the
// script.
QString patch(const QString &text, const QString &scriptName = QStringLiteral("build.gradle.kts"));

} // namespace KotlinGradleSigning
