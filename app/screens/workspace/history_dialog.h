#pragma once

#include "projects/project_history.h"
#include "screens/widgets/screen_dialog.h"

#include <vector>

class QTreeWidget;

// "History": the project's snapshots newest first (time, label, files changed), a line naming
// what the latest record left out, "Cancel" and "Restore", which asks first (naming the
// snapshot), then closes the dialog and asks for the selected snapshot. An empty history, or one
// that could not be read, shows a line that says so.
class HistoryDialog : public ScreenDialog
{
    Q_OBJECT
public:
    static QString titleText() { return QStringLiteral("History"); }
    static QString emptyText()
    {
        return QStringLiteral("No changes recorded yet: a snapshot of the files is taken before "
                              "every operation that changes them.");
    }
    // "Not recorded: assets/video.mp4 (over 10 MB), packages/foo (its own git repository)",
    // the first few only; empty when nothing was left out.
    static QString leftOutText(const std::vector<HistoryLeftOut> &leftOut);

    explicit HistoryDialog(const std::vector<HistorySnapshot> &snapshots,
                           const std::vector<HistoryLeftOut> &leftOut = {},
                           const QString &failure = QString(), QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }

Q_SIGNALS:
    void restoreChosen(const QString &id);

private:
    void confirmRestore();

    std::vector<HistorySnapshot> m_snapshots;
    QTreeWidget *m_list;
};
