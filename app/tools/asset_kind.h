#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A kind of file the Manage Assets dialog uploads, with its open-file filter.
struct AssetKind
{
    QString button;
    QString filterDescription;
    QStringList extensions; // without the dot

    // "*.ext" patterns joined by ";".
    QString patterns() const;
};

// Images, Videos, Audio, Documents, GIFs.
const QList<AssetKind> &assetKinds();
