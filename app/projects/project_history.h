#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// One recorded state of a project's files, taken before an operation wrote into it.
struct HistorySnapshot
{
    QString id; // abbreviated commit id, unique in the history
    QDateTime time;
    QString label;    // the operation's label
    int filesChanged; // files that differ from the next newer state: what restoring it reverts
};

// A path a record left out although the project's ignore rules do not exclude it.
struct HistoryLeftOut
{
    enum class Reason {
        TooLarge,      // a file over ProjectHistory::largestFile
        OwnRepository, // a folder holding its own ".git" (a cloned package, a submodule)
    };
    QString path; // relative, with '/'
    Reason reason;

    bool operator==(const HistoryLeftOut &) const = default;
};

// The history of one project's files: a git repository of its own in the hidden folder
// ".quelvo_history" whose work tree is the project. The project's own ".git" is never opened or
// written. Snapshots leave out what the project's ".gitignore" files exclude, build output and
// tool caches, files over largestFile and folders holding a repository of their own, and a
// restore never overwrites or deletes any of them. The newest keptSnapshots are kept. One
// program at a time works on a history; another waits for it. Calls are synchronous (libgit2 is
// fast enough on a project); its failures are raised as Failure with libgit2's message.
class ProjectHistory
{
public:
    static const QString folderName;
    // Larger files stay out of snapshots.
    static constexpr qint64 largestFile = 10 * 1024 * 1024;
    static const int keptSnapshots;

    explicit ProjectHistory(QString projectFolder);

    // Records the project's files as a snapshot labelled with the operation about to run; its id,
    // or nothing when nothing changed since the last snapshot (then nothing is added) or there is
    // no project folder (then nothing is created).
    std::optional<QString> record(const QString &label);
    // Newest first, at most keptSnapshots.
    std::vector<HistorySnapshot> snapshots() const;
    // Records the current files as "Restore", then puts the recorded files back as they were in
    // the snapshot whose id starts with idPrefix: files recorded after it are removed; what no
    // snapshot holds stays, and nothing is written through a link. The snapshot restored (as
    // listed before the "Restore" record).
    HistorySnapshot restore(const QString &idPrefix);
    // Restores the newest snapshot: undoes the last operation.
    HistorySnapshot restoreLast();
    // What the latest record left out and why, by path.
    std::vector<HistoryLeftOut> leftOut() const;

    // A snapshot's time as shown: "2026-12-16 14:05:09", local time.
    static QString timeText(const QDateTime &time);

private:
    QString m_projectFolder;
};
