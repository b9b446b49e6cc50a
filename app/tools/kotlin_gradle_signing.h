#pragma once

#include <QString>
#include <QStringList>

// The edit of an Android app module's build.gradle.kts (Kotlin DSL) that makes release builds use
// the upload key from key.properties: the Kotlin words for what BuildGradleSigning writes in
// Groovy, under the same rules.
namespace KotlinGradleSigning {

extern const QStringList importLines;
extern const QString keystoreLoaderBlock;
extern const QString signingConfigsBlock;
extern const QString releaseLine;

// BuildGradleSigning::patch in Kotlin, plus the imports the loader needs at the top of the
// script. Raises Failure "Could not find android block in build.gradle" as the Groovy edit does.
QString patch(const QString &text);

} // namespace KotlinGradleSigning
