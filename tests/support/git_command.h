#pragma once

// The git command on a test's folder, and the bytes of a folder's files: a project's own
// repository must come out of the program's operations untouched.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

namespace GitCommand {

bool isInstalled();
// Runs git in the folder with a test identity; its standard output. A failure fails the test.
QString run(const QString &folder, const QStringList &arguments);
// A repository with everything in the folder committed, its index settled by a status.
void initCommitted(const QString &folder);
// Every file under a folder (hidden ones too) with its bytes, by relative path.
std::map<QString, QByteArray> filesUnder(const QString &folder);

} // namespace GitCommand
