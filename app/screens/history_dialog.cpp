/*
 * Lists project snapshots in a three-column tree and reports the one the user picks. Each row
 * carries its snapshot's id as hidden data, so the visible texts need not be parsed back. Restore
 * follows the selection, and pressing it closes the dialog before restoreChosen hands out the id;
 * the restoring itself is left to the listener. Without snapshots a message takes the list's
 * place.
 */
#include "screens/history_dialog.h"

#include "screens/screen_style.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The failure text is used only when there are no snapshots; it then replaces the standard empty
// text.
HistoryDialog::HistoryDialog(const std::vector<HistorySnapshot> &snapshots, const QString &failure,
                             QWidget *parent)
    : ScreenDialog(titleText(), Closing::ButtonsOnly, parent), m_list(new QTreeWidget)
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
    m_list->setStyleSheet(
        QStringLiteral(
            "QTreeWidget { background: rgba(255,255,255,15); color: white; border: none; }"
            "QTreeWidget::item { padding: 4px; }"
            "QTreeWidget::item:selected { background: %1; }"
            "QHeaderView::section { background: transparent; color: rgba(255,255,255,180);"
            " border: none; padding: 4px; }")
            .arg(ScreenStyle::css(ScreenStyle::blue)));
    for (const HistorySnapshot &snapshot : snapshots) {
        auto *item =
            new QTreeWidgetItem(m_list, {ProjectHistory::timeText(snapshot.time), snapshot.label,
                                         QString::number(snapshot.filesChanged)});
        // The id sits on column 0 under UserRole, and the Restore handler must read the same pair.
        item->setData(0, Qt::UserRole, snapshot.id);
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (snapshots.empty()) {
        // An explicit hide outlasts the showing of the dialog, so the empty list stays out of
        // sight although it is still added to the body.
        m_list->hide();
        QLabel *message = addMessage(failure.isEmpty() ? emptyText() : failure);
        message->setObjectName(QStringLiteral("historyMessage"));
    }
    body()->addWidget(m_list);

    connect(addButton(QStringLiteral("Cancel"), ButtonStyle::Text), &QPushButton::clicked, this,
            &QDialog::reject);
    QPushButton *restore = addButton(QStringLiteral("Restore"), ButtonStyle::Blue);
    restore->setEnabled(false);
    connect(m_list, &QTreeWidget::itemSelectionChanged, restore,
            [this, restore] { restore->setEnabled(!m_list->selectedItems().isEmpty()); });
    connect(restore, &QPushButton::clicked, this, [this] {
        const QList<QTreeWidgetItem *> selected = m_list->selectedItems();
        if (selected.isEmpty())
            return;
        // Copied out before accept(), so the id no longer depends on the list once the dialog
        // closes.
        const QString id = selected.front()->data(0, Qt::UserRole).toString();
        accept();
        Q_EMIT restoreChosen(id);
    });
}
