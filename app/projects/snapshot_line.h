#pragma once

#include "projects/git_handle.h"

#include <QByteArray>
#include <QString>

#include <vector>

// The snapshots are one line of commits, the newest at HEAD. A commit's message is its label and
// a trailer with its number in the line: the number tells a record, without walking the line,
// when it is time to trim it. Trimming keeps the newest snapshots, packs the objects they need
// into one pack file and deletes every other object file; the oldest kept commit then names a
// parent that is gone, where the line ends.
namespace SnapshotLine {

constexpr int kept = 200;
// Trimmed once every so many snapshots, not on each: the line walk and the packing stay off the
// common path, and the history holds at most kept + pruneEvery snapshots.
constexpr int pruneEvery = 50;

// At most the newest `kept`, newest first.
std::vector<GitCommit> newest(git_repository *repository);
QString labelOf(const git_commit *commit);
// The message of a new snapshot that comes after `parent` (none for the first).
QByteArray messageAfter(const git_commit *parent, const QString &label);
// Trims the line when its newest commit's number says it is due.
void pruneIfDue(git_repository *repository);

} // namespace SnapshotLine
