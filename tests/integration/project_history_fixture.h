#pragma once

// A project folder of its own and its history, for the tests of the project history.

#include "projects/project_history.h"

#include "core/files.h"

#include "support/git_command.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ProjectHistoryFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void write(const QString &relPath, const QByteArray &bytes)
    {
        writeFileAtomically(dir.filePath(relPath), bytes);
    }
    QByteArray read(const QString &relPath) const { return readFileBytes(dir.filePath(relPath)); }
    bool exists(const QString &relPath) const { return QFileInfo::exists(dir.filePath(relPath)); }
    // The paths the history holds in a snapshot, through the git command on its folder.
    QStringList recordedFiles(const QString &id)
    {
        return GitCommand::run(dir.path(),
                               {QStringLiteral("--git-dir=") + ProjectHistory::folderName,
                                QStringLiteral("ls-tree"), QStringLiteral("-r"),
                                QStringLiteral("--name-only"), id})
            .split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    ProjectHistory history{dir.path()};
};
