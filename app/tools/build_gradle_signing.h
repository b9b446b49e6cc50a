#pragma once

#include <QString>

// The edit of an Android app module's build.gradle that makes release builds use the upload
// key from key.properties.
namespace BuildGradleSigning {

extern const QString keystoreLoaderBlock;
extern const QString signingConfigsBlock;
extern const QString releaseLine;

// Adds the loader block before the android block, the signing configuration at the top of it,
// and makes the release build type name the release signing configuration (replacing an
// earlier "signingConfig signingConfigs.X"). Raises Failure "Could not find android block in
// build.gradle" when the signing configuration is missing and there is no android block.
QString patch(const QString &text);

} // namespace BuildGradleSigning
