/*
 * Turns a click on an asset kind's button into a filesPicked() signal. The click starts
 * uploadKind(), which awaits the platform's file picker through awaitForScreen(): a failure
 * becomes a notice, and files that arrive after the dialog has gone are dropped. The click handler
 * does not wait for the task, so the coroutine finishes on its own.
 */
#include "screens/workspace/assets_dialog.h"

#include "core/errors.h"
#include "core/platform.h"
#include "screens/widgets/mounted.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/flow_layout.h"
#include "shell/notice.h"
#include "tools/asset_kind.h"

#include <QPushButton>

#include <optional>

namespace {

// A coroutine, so that a picker failing at once fails the task and not the one who asked.
QCoro::Task<QStringList> pickAssetFiles(AssetKind kind)
{
    FilePicker *picker = Platform::filePicker();
    if (!picker)
        throw Failure(QStringLiteral("No file picker available"));
    QStringList files =
        co_await picker->pickFiles(kind.button, kind.filterDescription, kind.extensions, true);
    co_return files;
}

// Literals and lambdas stay outside the coroutine: GCC 12 cannot compile them there.
void handOn(AssetsDialog *dialog, const QStringList &files)
{
    Q_EMIT dialog->filesPicked(files);
}

QCoro::Task<> uploadKind(QPointer<AssetsDialog> dialog, AssetKind kind)
{
    const ForScreen<QStringList> picked = co_await awaitForScreen(
        dialog, pickAssetFiles(kind), QStringLiteral("Error uploading files: "), NoticeKind::Plain);
    // `picked` has no value after a failure or when the dialog is gone, and holds an empty list
    // when no file was chosen; neither is handed on. A value also means that the dialog was still
    // mounted, so the pointer can be used.
    if (picked && !picked->isEmpty())
        handOn(dialog, *picked);
}

} // namespace

AssetsDialog::AssetsDialog(QWidget *parent)
    : ScreenDialog(QStringLiteral("Manage Assets"), Closing::ButtonsOnly, parent)
{
    setObjectName(QStringLiteral("assetsDialog"));
    addMessage(QStringLiteral("Select asset type to upload"));
    auto *row = new FlowLayout(8);
    for (const AssetKind &kind : assetKinds()) {
        auto *button = new QPushButton(kind.button);
        button->setCursor(Qt::PointingHandCursor);
        ScreenStyle::setRole(button, ScreenStyle::ButtonRole::Primary);
        row->addWidget(button);
        // `kind` is copied into the lambda, so a later click does not depend on the loop's
        // reference.
        connect(button, &QPushButton::clicked, this,
                [this, kind] { uploadKind(QPointer<AssetsDialog>(this), kind); });
    }
    body()->addLayout(row);
    connect(addButton(QStringLiteral("Close"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
}

AssetsDialog *AssetsDialog::showOver(QWidget *context)
{
    auto *dialog = new AssetsDialog;
    dialog->openOver(context);
    return dialog;
}
