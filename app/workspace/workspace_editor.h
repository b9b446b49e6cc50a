#pragma once

#include "workspace_files.h"
#include "workspace_reporter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

// The workspace's editor state: the selected file and the open tabs, the text shown and the text
// being edited, and why a file could not be shown. It keeps the one rule that guards the user's
// work: the edit field never holds one file's text under another file's name, and typed text is
// written (or kept) before anything replaces it.
class WorkspaceEditor : public QObject
{
    Q_OBJECT
public:
    WorkspaceEditor(WorkspaceFiles &files, WorkspaceReporter &reporter, QObject *parent = nullptr);

    bool editMode() const { return m_editMode; }
    void setEditMode(bool on);
    const QString &shownCode() const { return m_shownCode; }
    const QString &editorText() const { return m_editorText; }
    void setEditorText(const QString &text);
    // The edit field holds text that was never saved.
    bool hasUnsavedEdits() const { return m_openFailure.isEmpty() && m_editorText != m_shownCode; }
    const QString &selectedFile() const { return m_selectedFile; }
    const QStringList &openTabs() const { return m_openTabs; }
    // Why the selected file is not in the editor (not text, gone), or empty when it is. Such a
    // file is shown as its reason and nothing of it can be saved.
    const QString &openFailure() const { return m_openFailure; }
    // The selected file was read from or written to disk: a save then never recreates it once
    // it is gone.
    bool fileOnDisk() const { return m_fileOnDisk; }

    // The selected file's text as just read; onDisk tells whether the file exists.
    void showCode(const QString &text, bool onDisk);
    // A text that stands for the selected file (an AI change's result), unless the file could
    // not be read: then it has no text to replace.
    void showResult(const QString &text);
    void showUnavailable(const QString &reason);
    // The edit field's text was written to the selected file.
    void markSaved();

    // The one way the edit field reaches the disk, asked for or not: a snapshot labelled "Save"
    // of the files as they were, then the edit field's text into the selected file. "File
    // saved: " + the file; raises "Error saving file: " + the failure, and the text stays.
    QString writeEdits();
    // Writes the edit field's text (writeEdits) when it differs from what was last loaded or
    // saved, with the lines of a save; the failure's text when that failed.
    std::optional<QString> saveUnsavedEdits();
    // Status and terminal line for edits that could not be saved, after `prefix`.
    QString reportUnsaved(const QString &prefix, const QString &failure);

    // Adds the file to the tabs, selects it and opens it from disk, reported; typed text of the
    // file it replaces is saved first, and when that fails nothing changes.
    void select(const QString &relPath);
    // The selected file again from disk, reported.
    void openSelected();
    // Removes a tab; true when it was the selected one and tabs remain (the caller selects one).
    bool closeTab(const QString &relPath);
    // After the user deleted a file: its tab goes; when it was selected, its edits are dropped
    // and the main file is shown.
    void fileDeleted(const QString &relPath);
    // After an operation: the tree and the selected file as they are on disk now, unless the
    // field holds unsaved edits. A selected file that went away closes its tab.
    void followDisk();

Q_SIGNALS:
    void editModeChanged(bool editMode);
    // The edit field's text was replaced (shownCode is the same text).
    void editorTextReplaced(const QString &text);
    // The selected file could not be opened: the editor shows why instead of any text.
    void fileUnavailable(const QString &reason);
    // The edit field started or stopped holding text that was never saved.
    void unsavedEditsChanged(bool unsaved);
    // selectedFile or openTabs changed.
    void tabsChanged();

private:
    void replaceCode(const QString &text);
    void noteUnsavedEdits();
    void selectMainFile();

    WorkspaceFiles &m_files;
    WorkspaceReporter &m_reporter;
    bool m_editMode = false;
    QString m_shownCode;
    QString m_editorText;
    QString m_selectedFile = QStringLiteral("lib/main.dart");
    QStringList m_openTabs{QStringLiteral("lib/main.dart")};
    QString m_openFailure;
    bool m_fileOnDisk = false;
    bool m_unsavedShown = false;
};
