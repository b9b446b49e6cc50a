#include "screens/workspace/assets_dialog.h"

#include "core/errors.h"
#include "core/platform.h"
#include "screens/widgets/detached_task.h"
#include "screens/widgets/screen_style.h"
#include "screens/workspace/flow_layout.h"
#include "shell/notice.h"
#include "tools/asset_kind.h"
#include "tools/asset_uploader.h"
#include "workspace/workspace_session.h"

#include <QPushButton>

#include <optional>

namespace {

QCoro::Task<QStringList> pickAssetFiles(const AssetKind &kind)
{
    FilePicker *picker = Platform::filePicker();
    if (!picker)
        throw Failure(QStringLiteral("No file picker available"));
    return picker->pickFiles(kind.button, kind.filterDescription, kind.extensions, true);
}

// Literals and lambdas stay outside the coroutine: GCC 12 cannot compile them there.
QString pickingFailure(const std::exception &error)
{
    return QStringLiteral("Error uploading files: ") + errorString(error);
}

void upload(WorkspaceSession *session, const QStringList &files)
{
    runDetached(session->runTool(QStringLiteral("Upload Assets"), [files](ProjectFolder folder) {
        return AssetUploader(std::move(folder)).uploadAssets(files);
    }));
}

QCoro::Task<> uploadKind(QPointer<QWidget> dialog, QPointer<WorkspaceSession> session,
                         AssetKind kind)
{
    std::optional<QStringList> picked;
    try {
        const QStringList files = co_await pickAssetFiles(kind);
        picked = files;
    } catch (const std::exception &error) {
        if (dialog)
            showNotice(dialog, pickingFailure(error));
        co_return;
    }
    if (!picked->isEmpty() && session)
        upload(session, *picked);
}

} // namespace

AssetsDialog::AssetsDialog(WorkspaceSession *session, QWidget *parent)
    : ScreenDialog(QStringLiteral("Manage Assets"), Closing::ButtonsOnly, parent),
      m_session(session)
{
    setObjectName(QStringLiteral("assetsDialog"));
    addMessage(QStringLiteral("Select asset type to upload"));
    auto *row = new FlowLayout(8);
    for (const AssetKind &kind : assetKinds()) {
        auto *button = new QPushButton(kind.button);
        button->setCursor(Qt::PointingHandCursor);
        ScreenStyle::setRole(button, ScreenStyle::ButtonRole::Primary);
        row->addWidget(button);
        connect(button, &QPushButton::clicked, this,
                [this, kind] { uploadKind(QPointer<QWidget>(this), m_session, kind); });
    }
    body()->addLayout(row);
    connect(addButton(QStringLiteral("Close"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
}

AssetsDialog *AssetsDialog::showOver(QWidget *context, WorkspaceSession *session)
{
    auto *dialog = new AssetsDialog(session);
    dialog->openOver(context);
    return dialog;
}
