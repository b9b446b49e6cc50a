#pragma once

#include <QString>
#include <QStringView>

// The edit that makes an Android app module's release builds use the upload key from
// key.properties, in the words of one build script language (Groovy or Kotlin).
namespace GradleSigningPatch {

struct Dialect
{
    // Text whose presence means the loader is there already.
    QString loaderMarker;
    // Loads key.properties; stands directly before the android block.
    QString loaderBlock;
    // Opens the android block.
    QString signingConfigsBlock;
    // The release build type's statement naming the release configuration.
    QString releaseStatement;
    // That statement as it is inserted before the release block's closing brace.
    QString releaseLine;
    // Length of a statement naming any signing configuration, with the white space before it,
    // starting at `at`; 0 when there is none.
    qsizetype (*namingStatementAt)(QStringView text, qsizetype at);
    // Where the loader goes when there is no android block.
    qsizetype (*scriptStart)(QStringView text);
};

// Adds the loader before the android block, the signing configuration at the top of it, and makes
// the release build type name the release configuration, each only when missing (the release
// statement is removed and put back, so it is there once). Raises Failure "Could not find android
// block in build.gradle" when the signing configuration is missing and there is no android block.
QString apply(const QString &text, const Dialect &dialect);

// The first position at or after `at` that is no pattern white space.
qsizetype skipSpaces(QStringView text, qsizetype at);

// Reads a statement word by word from a start, for the dialects' naming statements.
class StatementScanner
{
public:
    StatementScanner(QStringView text, qsizetype at) : m_text(text), m_start(at), m_at(at) {}

    // \s*word, or \s+word when the space is required.
    bool word(QStringView word, bool spaceRequired = false);
    // The word right here, without white space before it.
    bool here(QStringView word);
    // \w+ right here.
    bool name();
    // What was read so far.
    qsizetype length() const { return m_at - m_start; }

private:
    QStringView m_text;
    qsizetype m_start;
    qsizetype m_at;
};

} // namespace GradleSigningPatch
