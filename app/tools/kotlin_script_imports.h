#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

// The import list of a Kotlin script (.kts): imports must stand before every other statement,
// after an optional shebang line, file annotations and package header.
namespace KotlinScriptImports {

// Adds each import line ("import a.b.C") that the script does not hold as a line of its own yet:
// after the last line of the header when it has one, otherwise before the first statement,
// leading comments staying on top.
QString withImports(const QString &text, const QStringList &imports);

// Where the first statement stands, after the header and the comments around it (the end of
// the text when there is none).
qsizetype statementsStart(QStringView text);

} // namespace KotlinScriptImports
