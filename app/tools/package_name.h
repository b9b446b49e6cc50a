#pragma once

#include "toolchain/project_folder.h"

#include <QString>

#include <optional>

// An Android application id as the package tool accepts it: lower-case letters, digits and
// underscores in at least two dot-separated segments, the first starting with a letter.
bool isValidPackageName(const QString &packageName);

// The project's application id where the package tool finds it: the first quoted
// applicationId of the app module's build script (build.gradle, else build.gradle.kts). None
// when there is no script, no such line or the script cannot be read.
std::optional<QString> readPackageName(const ProjectFolder &folder);
