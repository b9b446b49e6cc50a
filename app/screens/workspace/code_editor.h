#pragma once

#include <Qsci/qsciscintilla.h>

#include <QHash>
#include <QString>

class QPushButton;
class QsciLexer;
class QWidget;

// The workspace's editor: one QScintilla view for both modes, read-only while viewing and
// writable while editing, coloured for the file's language in a dark theme either way. The mode
// button and "Save" sit in a strip along its top, right-aligned, over no code; the screen decides
// what they do. Tab leaves the editor while viewing; while editing it indents and Ctrl+Tab
// (Ctrl+Shift+Tab back) leaves.
class CodeEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit CodeEditor(QWidget *parent = nullptr);

    // A language id of WorkspaceFiles::languageOf. Lexers are made once per id and kept, so
    // flipping between files does not rebuild them; ids without a lexer show plain text.
    void setLanguage(const QString &languageId);
    const QString &language() const { return m_language; }

    // Replaces the whole text (and the undo history) without emitting codeEdited.
    void setCode(const QString &text);
    QString code() const { return text(); }
    // A file that cannot be shown: its reason instead of text, read-only and uncoloured, without
    // the mode and save buttons, until the next setCode.
    void showUnavailable(const QString &reason);
    bool isUnavailable() const { return m_unavailable; }

    void setEditable(bool editable);
    bool isEditable() const { return !isReadOnly(); }

    QPushButton *modeButton() const { return m_modeButton; }
    QPushButton *saveButton() const { return m_saveButton; }

Q_SIGNALS:
    // The user changed the text.
    void codeEdited();
    void modeButtonClicked();
    void saveClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QsciLexer *lexerFor(const QString &languageId);
    void useLexer(QsciLexer *wanted);
    void applyPlainTheme();
    void placeButtons();
    void fitLineNumbers();
    void applyEditable();

    QHash<QString, QsciLexer *> m_lexers;
    QString m_language;
    QWidget *m_buttons;
    QPushButton *m_modeButton;
    QPushButton *m_saveButton;
    bool m_replacing = false;
    bool m_editable = false;
    bool m_unavailable = false;
    int m_lineNumberDigits = 0;
};
