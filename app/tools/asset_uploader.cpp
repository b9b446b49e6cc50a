#include "asset_uploader.h"

#include "assets_declaration.h"
#include "core/errors.h"
#include "core/files.h"
#include "file_copy.h"
#include "toolchain/toolchain_service.h"

#include <QDir>
#include <QFileInfo>

QCoro::Task<QString> AssetUploader::uploadAssets(QString projectFolder, QStringList files)
{
    ToolchainService::checkProject(projectFolder);
    const QString assets = projectFolder + QStringLiteral("/assets");
    if (!QDir().mkpath(assets))
        throw FileSystemError(QStringLiteral("Creation failed"), QDir::toNativeSeparators(assets));
    for (const QString &file : files) {
        const QString target = assets + u'/' + QFileInfo(file).fileName();
        co_await copyFileReplacingInTurns(file, target);
    }

    const QString pubspec = projectFolder + QStringLiteral("/pubspec.yaml");
    if (const auto text = readUtf8FileIfExists(pubspec)) {
        const QString declared = AssetsDeclaration::declare(*text);
        if (declared != *text)
            writeUtf8FileAtomically(pubspec, declared);
    }
    co_return QStringLiteral("Assets uploaded successfully to assets folder");
}
