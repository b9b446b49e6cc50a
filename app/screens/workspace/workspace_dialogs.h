#pragma once

#include "projects/project_history.h"
#include "screens/widgets/screen_dialog.h"
#include "workspace/operation.h"

#include <functional>
#include <optional>

// The workspace's own dialogs. Each is modal and closed only by its buttons; an action button
// closes its dialog, then calls back.
namespace WorkspaceDialogs {

// "Create New File": a blank name (after trimming) creates nothing and keeps the dialog open;
// otherwise `create` gets the trimmed name.
ScreenDialog *createFile(std::function<void(const QString &fileName)> create);
// "Delete File" for one file: "Cancel" and a red "Delete".
ScreenDialog *deleteFile(const QString &relPath, std::function<void()> remove);
// "Restore Files" for a snapshot: what the restore does, that it can be undone, "Cancel" and a
// blue "Restore".
ScreenDialog *confirmRestore(const HistorySnapshot &snapshot, std::function<void()> restore);
// "Select Platform": one button per run device, one above the other, and "Cancel".
ScreenDialog *selectPlatform(std::function<void(const QString &deviceId)> run);
// "Solve Error" for an error text: the red button that shows the text, a green "Solve" and
// "Cancel".
ScreenDialog *solveError(const QString &errorText, std::function<void()> solve);
// "Error": the text, scrolling, and "Cancel".
ScreenDialog *error(const QString &errorText);
// "Unsaved Changes": the edits of relPath could not be written before leaving; "Stay" keeps the
// user with them (the default), a red "Leave Without Saving" calls `leave`.
ScreenDialog *unsavedChanges(const QString &relPath, const QString &failure,
                             std::function<void()> leave);

// "Close While Running": the window is closing while an operation runs; "Stay" (the default)
// keeps it running, a red "Stop and Close" calls `close`. The question names the operation.
ScreenDialog *stopAndClose(std::optional<OperationKind> running, std::function<void()> close);
// "A run is in progress. Stop it and close?", worded for the operation that runs.
QString stopAndCloseQuestion(std::optional<OperationKind> running);

QString showErrorLabel();

} // namespace WorkspaceDialogs
