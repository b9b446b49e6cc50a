#pragma once

#include <QList>
#include <QString>

#include <optional>

// A release build the workspace offers: its button, the target word, the command and where the
// SDK writes the artefact ("/"-separated, relative to the project folder).
struct BuildTarget
{
    QString button;
    QString target;
    QString command;
    QString artefactPath;
};

const QList<BuildTarget> &buildTargets();
// Case-insensitive.
std::optional<BuildTarget> findBuildTarget(const QString &target);
