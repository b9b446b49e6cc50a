/*
 * Holds the fixed table of file kinds offered for upload and builds their filter texts.
 */
#include "asset_kind.h"

namespace {

// Derives the description from the extensions, so the two cannot drift apart: pdf and doc give
// "Files (*.pdf,*.doc)".
AssetKind listed(const QString &button, const QStringList &extensions)
{
    return {button, QStringLiteral("Files (*.") + extensions.join(QStringLiteral(",*.")) + u')',
            extensions};
}

} // namespace

QString AssetKind::patterns() const
{
    // The separator carries the next pattern's "*.", so jpg and png give "*.jpg;*.png". An empty
    // list would leave a bare "*.".
    return QStringLiteral("*.") + extensions.join(QStringLiteral(";*."));
}

const QList<AssetKind> &assetKinds()
{
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<AssetKind> kinds{
        {QStringLiteral("Images"),
         QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)"),
         {QStringLiteral("bmp"), QStringLiteral("gif"), QStringLiteral("jpeg"),
          QStringLiteral("jpg"), QStringLiteral("png")}},
        {QStringLiteral("Videos"),
         QStringLiteral("Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)"),
         {QStringLiteral("avi"), QStringLiteral("flv"), QStringLiteral("mkv"),
          QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("mpeg"),
          QStringLiteral("webm"), QStringLiteral("wmv")}},
        {QStringLiteral("Audio"),
         QStringLiteral("Audios (*.aac,*.midi,*.mp3,*.ogg,*.wav)"),
         {QStringLiteral("aac"), QStringLiteral("midi"), QStringLiteral("mp3"),
          QStringLiteral("ogg"), QStringLiteral("wav")}},
        listed(QStringLiteral("Documents"), {QStringLiteral("pdf"), QStringLiteral("doc"),
                                             QStringLiteral("docx"), QStringLiteral("txt")}),
        listed(QStringLiteral("GIFs"), {QStringLiteral("gif")}),
    };
    return kinds;
}
