/*
 * Answers the app's openFiles call with a file dialog and the paths chosen in it. The handler
 * returns at once: the dialog opens without blocking, and the reply goes out later from whichever
 * signal comes first, finished or destroyed. openFilesDialog reads the options and has
 * fileDialogFilter turn the extensions into a name filter.
 */
#include "file_selector_plugin.h"

#include "plugin_channels.h"
#include "plugin_registrar.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QVariantMap>

#include <memory>

QString fileDialogFilter(const QString &description, const QStringList &extensions)
{
    QStringList patterns;
    for (const QString &extension : extensions) {
        QString clean = extension;
        // ".png" and "png" both end as "*.png". A dot further in is not removed, so "tar.gz" fails
        // the check below and is left out.
        while (clean.startsWith(u'.'))
            clean.remove(0, 1);
        // Only plain extensions: a filter character would widen or break the pattern.
        if (!clean.isEmpty() &&
            !clean.contains(QRegularExpression(QStringLiteral("[^A-Za-z0-9_+-]"))))
            patterns << QStringLiteral("*.") + clean;
    }
    // Also reached when every extension given was refused, so the dialog then shows all files.
    if (patterns.isEmpty())
        return QStringLiteral("All files (*)");
    // The dialog shows the description alone and matches the patterns in the last parentheses.
    const QString shown = description.isEmpty() ? QStringLiteral("Files") : description;
    // Both markers are replaced in one pass, so a "%2" inside the description stays plain text.
    return QStringLiteral("%1 (%2)").arg(shown, patterns.join(u' '));
}

QFileDialog *openFilesDialog(QWidget *parent, const QVariantMap &options)
{
    auto *dialog = new QFileDialog(
        parent, options.value(QStringLiteral("title")).toString(),
        QStandardPaths::writableLocation(QStandardPaths::HomeLocation),
        fileDialogFilter(options.value(QStringLiteral("filterDescription")).toString(),
                         options.value(QStringLiteral("extensions")).toStringList()));
    // Without a description the patterns stay visible, as "Files" alone would not tell the user
    // what is accepted.
    if (!options.value(QStringLiteral("filterDescription")).toString().isEmpty())
        dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(options.value(QStringLiteral("multiple")).toBool()
                            ? QFileDialog::ExistingFiles
                            : QFileDialog::ExistingFile);
    return dialog;
}

void registerFileSelectorPlugin(PluginRegistrar *registrar)
{
    registrar->setMethodHandler(
        QString::fromLatin1(PluginChannels::fileSelector),
        [registrar](const QString &method, const QVariant &arguments, PluginReplyHandler reply) {
            if (method != QLatin1String("openFiles")) {
                reply({{}, QStringLiteral("unimplemented"), method});
                return;
            }
            const QVariantMap options = arguments.toMap();
            QWidget *view = registrar->view();
            QFileDialog *dialog = openFilesDialog(view ? view->window() : nullptr, options);
            // One answer, whether the dialog is accepted, cancelled or destroyed with the window.
            auto answer = std::make_shared<PluginReplyHandler>(std::move(reply));
            auto finish = [answer](const QStringList &files) {
                if (*answer) {
                    // Moved out and cleared before the call, so a second `finish` during the reply
                    // finds nothing to send.
                    PluginReplyHandler r = std::move(*answer);
                    *answer = nullptr;
                    r({files, {}, {}});
                }
            };
            QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, finish](int result) {
                // Cancelling answers with an empty list, not with an error.
                finish(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
            });
            // Covers a dialog deleted along with its parent before it finished. The lambda must
            // not touch the dialog, which is already being destroyed.
            QObject::connect(dialog, &QObject::destroyed, [finish] { finish({}); });
            dialog->open();
        });
}
