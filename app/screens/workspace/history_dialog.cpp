/*
 * Shows the snapshots as a flat list and turns the selected row into a restore request. The rows
 * follow the order of m_snapshots, and confirmRestore relies on that to get from a row back to its
 * snapshot. Restoring passes through a second dialog opened over this one; only its confirmation
 * closes this dialog and emits restoreChosen.
 */
#include "screens/workspace/history_dialog.h"

#include "screens/workspace/workspace_dialogs.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr size_t namedAtMost = 3;
constexpr qsizetype longestPath = 48;

// The start says where, the end says what.
QString shortened(const QString &path)
{
    if (path.size() <= longestPath)
        return path;
    // The result is exactly longestPath characters: 16 from the start, the ellipsis and 48 - 17 =
    // 31 from the end.
    return path.left(16) + u'\u2026' + path.right(longestPath - 17);
}

QString reasonText(HistoryLeftOut::Reason reason)
{
    // The limit in the text is computed from the constant, in whole megabytes, so the two can't
    // drift apart.
    if (reason == HistoryLeftOut::Reason::TooLarge)
        return QStringLiteral("over %1 MB").arg(ProjectHistory::largestFile / (1024 * 1024));
    return QStringLiteral("its own git repository");
}

} // namespace

QString HistoryDialog::leftOutText(const std::vector<HistoryLeftOut> &leftOut)
{
    if (leftOut.empty())
        return QString();
    QStringList named;
    for (size_t i = 0; i < leftOut.size() && i < namedAtMost; ++i)
        named << shortened(leftOut[i].path) + QStringLiteral(" (") + reasonText(leftOut[i].reason) +
                     u')';
    QString text = QStringLiteral("Not recorded: ") + named.join(QStringLiteral(", "));
    // With five entries left out, three are named and the text ends in " and 2 more".
    if (leftOut.size() > namedAtMost)
        text += QStringLiteral(" and %1 more").arg(leftOut.size() - namedAtMost);
    return text;
}

HistoryDialog::HistoryDialog(const std::vector<HistorySnapshot> &snapshots,
                             const std::vector<HistoryLeftOut> &leftOut, const QString &failure,
                             QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent), m_snapshots(snapshots),
      m_list(new QTreeWidget)
{
    setObjectName(QStringLiteral("historyDialog"));
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setColumnCount(3);
    m_list->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Operation"), QStringLiteral("Files changed")});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(520, 260);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The count's heading stands over the counts, at the right.
    m_list->headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    // Rows are added in the order given and the list is never sorted here. Turning sorting on
    // would break the lookup by row index in confirmRestore.
    for (const HistorySnapshot &snapshot : snapshots) {
        auto *item =
            new QTreeWidgetItem(m_list, {ProjectHistory::timeText(snapshot.time), snapshot.label,
                                         QString::number(snapshot.filesChanged)});
        item->setData(0, Qt::UserRole, snapshot.id);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (snapshots.empty()) {
        // Hidden explicitly, so the list stays out of sight when the dialog is shown, although it
        // still joins the layout below. The message stands in its place, and a failure takes
        // precedence over the empty text.
        m_list->hide();
        QLabel *message = addMessage(failure.isEmpty() ? emptyText() : failure);
        message->setObjectName(QStringLiteral("historyMessage"));
    }
    body()->addWidget(m_list);
    if (!leftOut.empty()) {
        QLabel *line = addMessage(leftOutText(leftOut));
        line->setObjectName(QStringLiteral("historyLeftOut"));
        line->setProperty("textRole", QStringLiteral("note"));
    }

    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *restore = addButton(QStringLiteral("Restore"), ButtonStyle::Blue);
    // Nothing is selected at first; the selection signal below enables the button and disables it
    // again if the selection is cleared.
    restore->setEnabled(false);
    setEnterButton(restore);
    connect(m_list, &QTreeWidget::itemSelectionChanged, restore,
            [this, restore] { restore->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(restore, &QPushButton::clicked, this, &HistoryDialog::confirmRestore);
}

void HistoryDialog::confirmRestore()
{
    const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // A copy, found by the row's position. at() throws if the list and m_snapshots ever differ in
    // length and the index falls outside.
    const HistorySnapshot snapshot = m_snapshots.at(m_list->indexOfTopLevelItem(selected.front()));
    // Over this dialog: "Cancel" goes back to the list.
    QPointer<HistoryDialog> self(this);
    // The callback runs later, when this dialog may already be gone, so it holds a guarded pointer
    // and its own copy of the id.
    ScreenDialog *confirm = WorkspaceDialogs::confirmRestore(snapshot, [self, id = snapshot.id] {
        if (!self)
            return;
        self->accept();
        Q_EMIT self->restoreChosen(id);
    });
    confirm->openOver(this);
}
