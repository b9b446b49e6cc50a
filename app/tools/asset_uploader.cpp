/*
 * Copies the picked files into the assets folder first and declares the folder in pubspec.yaml
 * last, so a failed copy leaves the declaration untouched.
 */
#include "asset_uploader.h"

#include "assets_declaration.h"
#include "core/errors.h"
#include "core/files.h"
#include "file_copy.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<QString> AssetUploader::uploadAssets(QStringList files) const
{
    const QString folder = m_folder.path();
    const QString assets = folder + QStringLiteral("/assets");
    if (!QDir().mkpath(assets))
        throw FileSystemError(QStringLiteral("Creation failed"), QDir::toNativeSeparators(assets));
    for (const QString &file : files) {
        // The source folder is dropped: a/logo.png and b/logo.png share one target, and the later
        // one stays.
        const QString target = assets + u'/' + QFileInfo(file).fileName();
        co_await copyFileReplacingInTurns(file, target);
    }

    const QString pubspec = folder + QStringLiteral("/pubspec.yaml");
    // A project without pubspec.yaml skips the declaration and still succeeds.
    if (const auto text = readUtf8FileIfExists(pubspec)) {
        const QString declared = AssetsDeclaration::declare(*text);
        if (declared != *text)
            writeUtf8FileAtomically(pubspec, declared);
    }
    co_return QStringLiteral("Assets uploaded successfully to assets folder");
}
