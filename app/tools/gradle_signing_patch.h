#pragma once

#include "gradle_script.h"

#include <QString>
#include <QStringList>

#include <optional>

// The edit that makes an Android app module's release builds use the upload key from
// key.properties, in the words of one build script language (Groovy or Kotlin). It reads the
// script by its structure (GradleScript): the blocks it writes go where Gradle looks for them,
// never into a block nested in them, and in the file's own indentation.
namespace GradleSigningPatch {

struct Dialect
{
    GradleScript::Language language;
    // Loads key.properties; stands directly before the android block, written at the top level.
    QString loaderBlock;
    // How the loader's statements start: a script holding them has the loader.
    QString loaderDeclaration;
    QString loaderFileDeclaration;
    // The lines inside the signing configuration, one level deeper than its head.
    QStringList configLines;
    // The head of a signing configuration of this name: `release`, `create("release")`.
    QString (*configHead)(const QString &name);
    // The release build type's statement naming the configuration of this name.
    QString (*releaseStatement)(const QString &name);
    // The head of the release build type when the script has none: `release`,
    // `getByName("release")`.
    QString releaseHead;
};

// How the script signs its release builds now.
struct CurrentSigning
{
    // The configuration the release build type (or, without one, a product flavor) names;
    // "?" when the value is no plain name; none when it names none or only debug.
    std::optional<QString> config;
    // Whether that configuration is the one this edit writes, reading key.properties beside
    // the Android project (and so the file the signing tool writes).
    bool readsKeyProperties = false;
    // The properties file the script loads for it as written in the script ("../fastlane/
    // key.properties"), relative to the app module's folder ("android/app"); empty when the
    // script names none.
    QString propertiesFile;
};
CurrentSigning currentSigning(const QString &text, const Dialect &dialect);

// Adds the loader before the android block, a signing configuration at the top of the android
// block (or into an existing signingConfigs block that stands before the build types), and makes
// the release build type name it, adding the build type (and the buildTypes block) when missing;
// each only when missing, so a second run changes nothing. What the developer wrote keeps its
// name and contents: a release configuration of their own makes the new one "upload", a
// `keystoreProperties` loading another file makes the loader `uploadKeyProperties`.
// Raises Failure "Could not find android block in " + scriptName when there is none, and a
// Failure naming the script when a block the edit needs never closes.
QString apply(const QString &text, const Dialect &dialect, const QString &scriptName);

// The name of the configuration `apply` writes into this text.
QString configName(const QString &text, const Dialect &dialect);

} // namespace GradleSigningPatch
