#include "workspace_editor.h"

#include "operation.h"
#include "record_snapshot.h"

#include "core/errors.h"
#include "core/files.h"

#include <QFileInfo>

namespace {

const QString mainFile = QStringLiteral("lib/main.dart");

} // namespace

WorkspaceEditor::WorkspaceEditor(WorkspaceFiles &files, WorkspaceReporter &reporter,
                                 QObject *parent)
    : QObject(parent), m_files(files), m_reporter(reporter)
{
}

void WorkspaceEditor::setEditMode(bool on)
{
    m_editMode = on;
    Q_EMIT editModeChanged(m_editMode);
}

void WorkspaceEditor::setEditorText(const QString &text)
{
    m_editorText = text;
    noteUnsavedEdits();
}

void WorkspaceEditor::showCode(const QString &text, bool onDisk)
{
    m_fileOnDisk = onDisk;
    replaceCode(text);
}

void WorkspaceEditor::showResult(const QString &text)
{
    if (m_openFailure.isEmpty())
        replaceCode(text);
}

void WorkspaceEditor::replaceCode(const QString &text)
{
    m_openFailure.clear();
    m_shownCode = text;
    m_editorText = text;
    Q_EMIT editorTextReplaced(text);
    noteUnsavedEdits();
}

// No text of another file may stay in the editor under this file's name: a save would write it.
void WorkspaceEditor::showUnavailable(const QString &reason)
{
    m_openFailure = reason;
    m_fileOnDisk = false;
    m_shownCode.clear();
    m_editorText.clear();
    Q_EMIT fileUnavailable(reason);
    noteUnsavedEdits();
}

void WorkspaceEditor::markSaved()
{
    m_fileOnDisk = true;
    m_shownCode = m_editorText;
    noteUnsavedEdits();
}

void WorkspaceEditor::noteUnsavedEdits()
{
    const bool unsaved = hasUnsavedEdits();
    if (unsaved == m_unsavedShown)
        return;
    m_unsavedShown = unsaved;
    Q_EMIT unsavedEditsChanged(unsaved);
}

QString WorkspaceEditor::writeEdits()
{
    // Saves the user did not ask for (another file, Refresh, leaving) overwrite the file as much
    // as Save does: each leaves the way back.
    recordSnapshot(m_reporter, m_files.projectFolder(), Operation::save().label);
    const QString result = m_files.saveFile(m_selectedFile, m_editorText, m_fileOnDisk);
    markSaved();
    return result;
}

std::optional<QString> WorkspaceEditor::saveUnsavedEdits()
{
    if (!hasUnsavedEdits())
        return std::nullopt;
    m_reporter.appendTerminal(QStringLiteral("\n> Running Save...\n"));
    try {
        const QString result = writeEdits();
        m_reporter.appendTerminal(result + u'\n');
        return std::nullopt;
    } catch (const std::exception &error) {
        return errorString(error);
    }
}

QString WorkspaceEditor::reportUnsaved(const QString &prefix, const QString &failure)
{
    const QString message = prefix + QStringLiteral("the changes to ") + m_selectedFile +
                            QStringLiteral(" could not be saved: ") + failure;
    m_reporter.setErrorStatus(message);
    m_reporter.appendTerminal(QStringLiteral("> ") + message + u'\n');
    return message;
}

void WorkspaceEditor::select(const QString &relPath)
{
    // What the user typed is written before another text replaces it; a failed write keeps it.
    if (const std::optional<QString> failure = saveUnsavedEdits()) {
        reportUnsaved(QStringLiteral("Not opened ") + relPath + QStringLiteral(": "), *failure);
        return;
    }
    if (!m_openTabs.contains(relPath))
        m_openTabs.append(relPath);
    m_selectedFile = relPath;
    Q_EMIT tabsChanged();
    openSelected();
}

void WorkspaceEditor::openSelected()
{
    QString failure;
    if (const std::optional<QString> text = m_files.openFile(m_selectedFile, &failure))
        showCode(*text, true);
    else
        showUnavailable(failure);
}

bool WorkspaceEditor::closeTab(const QString &relPath)
{
    if (!m_openTabs.removeOne(relPath))
        return false;
    Q_EMIT tabsChanged();
    return relPath == m_selectedFile && !m_openTabs.isEmpty();
}

void WorkspaceEditor::fileDeleted(const QString &relPath)
{
    // A tab of a deleted file could only show another file's text or write the file anew.
    if (m_openTabs.removeOne(relPath))
        Q_EMIT tabsChanged();
    if (relPath == m_selectedFile)
        selectMainFile();
}

void WorkspaceEditor::selectMainFile()
{
    // Edits of a file that is gone are not written back into it.
    m_editorText = m_shownCode;
    select(mainFile);
}

void WorkspaceEditor::followDisk()
{
    m_files.reloadTreeIfChanged();
    // Typed text is the user's; it is never replaced behind their back.
    if (hasUnsavedEdits())
        return;
    const QString path = m_files.projectFolder() + u'/' + m_selectedFile;
    if (!QFileInfo(path).isFile()) {
        if (!m_fileOnDisk)
            return;
        // The operation removed the file: its tab goes, and the main file is shown.
        m_openTabs.removeOne(m_selectedFile);
        selectMainFile();
        return;
    }
    try {
        const QByteArray bytes = readFileBytes(path);
        const std::optional<QString> text = decodeUtf8(bytes);
        if (!text) {
            if (m_openFailure.isEmpty())
                showUnavailable(WorkspaceFiles::notTextReason(m_selectedFile, bytes));
            return;
        }
        m_fileOnDisk = true;
        if (*text != m_shownCode || !m_openFailure.isEmpty())
            replaceCode(*text);
    } catch (const std::exception &error) {
        if (m_openFailure.isEmpty())
            showUnavailable(QStringLiteral("Error loading file: ") + errorString(error));
    }
}
