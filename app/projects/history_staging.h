#pragma once

#include "projects/git_handle.h"
#include "projects/project_history.h"

#include <vector>

// The index made to match the project's files, as `git add -A` does, except for what snapshots
// leave out: files the ignore rules exclude (also ones recorded before the rules did), files
// larger than ProjectHistory::largestFile and folders holding a repository of their own. One
// pass over the work tree: the index keeps each file's stat data, so only files whose stat
// changed are read again.
namespace HistoryStaging {

// What was left out that the ignore rules do not exclude, by path.
std::vector<HistoryLeftOut> stage(git_repository *repository, git_index *index,
                                  const QString &projectFolder);

} // namespace HistoryStaging
