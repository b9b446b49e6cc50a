// The workspace's own widgets, offscreen and driven as a user drives them: the code editor, the
// terminal pane, the prompt panel and the "Add Supabase" dialog.
#include "ui_harness.h"

#include "screens/workspace/add_supabase_dialog.h"
#include "screens/workspace/code_editor.h"
#include "screens/workspace/prompt_panel.h"
#include "screens/workspace/terminal_pane.h"
#include "workspace/terminal_log.h"

#include <Qsci/qscilexercpp.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace {

// Text styles are compared with this. Its lightness is 30, well below the 100 that text colours
// have to exceed further down.
const QColor editorBackground{0x1E, 0x1E, 0x1E};

// Scintilla packs colours as 0xBBGGRR.
QColor scintillaColor(long packed)
{
    // Red is in the low byte, so a packed 0x0000FF gives (255, 0, 0) here and not blue.
    return QColor(int(packed & 0xFF), int((packed >> 8) & 0xFF), int((packed >> 16) & 0xFF));
}

// Returns the style number at a position, which Scintilla counts in bytes and not in characters.
// The two agree for the ASCII samples whose offsets are passed in below.
int styleAt(CodeEditor &editor, int position)
{
    // Scintilla styles text lazily, so without this a style could be read before the lexer has
    // run. The range from 0 to -1 covers the whole document.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    return int(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, position));
}

// The message picks what is read, SCI_STYLEGETFORE or SCI_STYLEGETBACK. Both answer with the same
// packed form, so one conversion serves both.
QColor styleColor(CodeEditor &editor, int message, int style)
{
    return scintillaColor(editor.SendScintilla(message, style));
}

} // namespace

TEST(CodeEditorTest, EachLanguageIdGetsItsLexerInTheDarkTheme)
{
    struct Case
    {
        const char *id;
        const char *language; // nullptr: plain text
    };
    // The last two ids come after lexed languages, so they also check that an earlier lexer is
    // taken off again and not just that none was set.
    const Case cases[] = {
        {"dart", "Dart"},
        {"kotlin", "Kotlin"},
        {"swift", "Swift"},
        {"cpp", "C++"},
        {"c", "C++"},
        {"java", "Java"},
        {"javascript", "JavaScript"},
        {"json", "JSON"},
        {"yaml", "YAML"},
        {"xml", "XML"},
        {"html", "HTML"},
        {"css", "CSS"},
        {"markdown", "Markdown"},
        {"bash", "Bash"},
        {"properties", "Properties"},
        {"txt", nullptr},
        {"plaintext", nullptr},
    };
    // One editor goes through every case, so each round also tests the switch from the previous
    // language with the text left in place.
    CodeEditor editor;
    editor.setCode(QStringLiteral("some text\n"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        editor.setLanguage(QString::fromUtf8(c.id));
        if (!c.language) {
            EXPECT_EQ(editor.lexer(), nullptr);
        } else {
            // Fatal, because the next line dereferences the lexer.
            ASSERT_NE(editor.lexer(), nullptr);
            EXPECT_STREQ(editor.lexer()->language(), c.language);
        }
        // Every style the text is drawn in sits on the dark background, lexer or not.
        const int style = styleAt(editor, 0);
        EXPECT_EQ(styleColor(editor, QsciScintillaBase::SCI_STYLEGETBACK, style), editorBackground);
        EXPECT_EQ(styleColor(editor, QsciScintillaBase::SCI_STYLEGETBACK,
                             QsciScintillaBase::STYLE_DEFAULT),
                  editorBackground);
        // Lightness runs from 0 to 255, so this asks for text that stands out from the background
        // without fixing a colour for each language.
        EXPECT_GT(styleColor(editor, QsciScintillaBase::SCI_STYLEGETFORE, style).lightness(), 100);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH), 8);
        // The code font at 14 pixels: lines a little taller than that.
        char family[128] = {};
        // Scintilla copies the family name into the buffer. The buffer starts zeroed, so it would
        // read as an empty name if nothing were written.
        editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFONT, style, family);
        EXPECT_EQ(QString::fromUtf8(family), themeFont(ThemeFont::SourceCodePro, 14).family());
        // The height is in pixels and includes the font's ascent and descent, hence a range and
        // not one number.
        const long lineHeight = editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0);
        EXPECT_GE(lineHeight, 14);
        EXPECT_LE(lineHeight, 24);
    }
}

TEST(CodeEditorTest, KeywordLexersColourTheirOwnKeywords)
{
    struct Case
    {
        const char *id;
        const char *code;
        int keywordAt; // a keyword of the language that C++ does not have
        int typeAt;    // a built-in type of the language
        int commentAt;
    };
    const Case cases[] = {
        {"dart", "late String name = 'x'; // note", 0, 5, 25},
        {"kotlin", "fun f(): Unit = println(\"x\") // note", 0, 9, 30},
        {"swift", "guard let x: Bool = y else { return } // note", 0, 13, 38},
    };
    CodeEditor editor;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        editor.setLanguage(QString::fromUtf8(c.id));
        editor.setCode(QString::fromUtf8(c.code));
        // The three lexers are expected to use the style numbers of QsciLexerCPP, with language
        // keywords in the first word set and built-in types in the second.
        EXPECT_EQ(styleAt(editor, c.keywordAt), QsciLexerCPP::Keyword);
        EXPECT_EQ(styleAt(editor, c.typeAt), QsciLexerCPP::KeywordSet2);
        EXPECT_EQ(styleAt(editor, c.commentAt), QsciLexerCPP::CommentLine);
        // Keywords, types and comments are told apart by colour, and all differ from plain text.
        const auto fore = [&](int style) {
            // Colours are looked up by style number, so a style can be compared even if no
            // character of the sample is drawn in it.
            return styleColor(editor, QsciScintillaBase::SCI_STYLEGETFORE, style);
        };
        EXPECT_NE(fore(QsciLexerCPP::Keyword), fore(QsciLexerCPP::Identifier));
        EXPECT_NE(fore(QsciLexerCPP::KeywordSet2), fore(QsciLexerCPP::Keyword));
        EXPECT_NE(fore(QsciLexerCPP::CommentLine), fore(QsciLexerCPP::Identifier));
    }
    // The plain C++ lexer does not know "late": the Dart keywords are the Dart lexer's own.
    editor.setLanguage(QStringLiteral("cpp"));
    // The code is set after the language here as in the loop, and styleAt() colours it afresh
    // before reading.
    editor.setCode(QStringLiteral("late int x;"));
    EXPECT_EQ(styleAt(editor, 0), QsciLexerCPP::Identifier);
}

TEST(CodeEditorTest, LexersAreKeptPerLanguageAcrossFiles)
{
    CodeEditor editor;
    editor.setLanguage(QStringLiteral("dart"));
    // The pointer is held while other languages are active, so the comparison below is by
    // identity: going back to Dart has to bring back this very object and not an equal new one.
    QsciLexer *dart = editor.lexer();
    editor.setLanguage(QStringLiteral("json"));
    QsciLexer *json = editor.lexer();
    // Plain text has no lexer, so this step checks that taking the lexer off does not discard the
    // ones already made.
    editor.setLanguage(QStringLiteral("txt"));
    editor.setLanguage(QStringLiteral("dart"));
    EXPECT_EQ(editor.lexer(), dart);
    editor.setLanguage(QStringLiteral("json"));
    EXPECT_EQ(editor.lexer(), json);
    EXPECT_EQ(editor.language(), QStringLiteral("json"));
}

TEST(CodeEditorTest, OnlyTheUsersTypingCountsAsAnEdit)
{
    CodeEditor editor;
    editor.resize(600, 400);
    editor.show();
    // Key events further down need a window that is really shown and can hold the focus.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    editor.setLanguage(QStringLiteral("dart"));
    // Attached once the editor is set up, so the count covers just the loads and keystrokes that
    // follow.
    QSignalSpy edited(&editor, &CodeEditor::codeEdited);

    // Loading a file, in either mode, is not an edit; it also leaves nothing to undo.
    editor.setCode(QStringLiteral("void main() {}\n"));
    editor.setEditable(true);
    editor.setCode(QStringLiteral("void main() {\n\tprint('hi');\n}\n"));
    EXPECT_EQ(edited.count(), 0);
    // Otherwise an undo right after opening a file would bring back the text of the file before
    // it.
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_EQ(editor.code(), QStringLiteral("void main() {\n\tprint('hi');\n}\n"));

    // Read-only while viewing: keys change nothing.
    editor.setEditable(false);
    // With focus and the cursor at the start, keys that got through would show up as "xyz" in
    // front of "void".
    editor.setFocus();
    editor.setCursorPosition(0, 0);
    QTest::keyClicks(&editor, QStringLiteral("xyz"));
    EXPECT_EQ(editor.code(), QStringLiteral("void main() {\n\tprint('hi');\n}\n"));
    EXPECT_EQ(edited.count(), 0);

    // Writable while editing, and the typed text is coloured as it is typed.
    editor.setEditable(true);
    editor.setCursorPosition(0, 0);
    QTest::keyClicks(&editor, QStringLiteral("final "));
    // At least one, since the number of signals for six typed characters is not part of what is
    // checked.
    EXPECT_GE(edited.count(), 1);
    EXPECT_EQ(editor.code(), QStringLiteral("final void main() {\n\tprint('hi');\n}\n"));
    EXPECT_EQ(styleAt(editor, 0), QsciLexerCPP::Keyword);
    // In UTF-8 the é takes two bytes and the check mark three, so this text of 7 characters is 10
    // bytes long. It comes back whole only if setCode() and code() agree on the encoding.
    const QString nonAscii = QStringLiteral("héllo ✓");
    editor.setCode(nonAscii);
    EXPECT_EQ(editor.code(), nonAscii);
}

TEST(CodeEditorTest, ModeAndSaveButtonsSitTopRightAboveTheCodeAndOnlyReport)
{
    CodeEditor editor;
    editor.resize(700, 400);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy mode(&editor, &CodeEditor::modeButtonClicked);
    QSignalSpy save(&editor, &CodeEditor::saveClicked);

    // A new editor starts in view mode, and the mode button names the mode a click asks for, not
    // the current one.
    EXPECT_FALSE(editor.isEditable());
    EXPECT_EQ(editor.modeButton()->text(), QStringLiteral("Edit Mode"));
    EXPECT_FALSE(editor.saveButton()->isVisible());
    UiHarness::click(editor.modeButton());
    EXPECT_EQ(mode.count(), 1);
    // The screen flips the mode, not the editor.
    EXPECT_FALSE(editor.isEditable());

    editor.setEditable(true);
    EXPECT_EQ(editor.modeButton()->text(), QStringLiteral("View Mode"));
    // Fatal, because the click that follows needs a button on screen.
    ASSERT_TRUE(editor.saveButton()->isVisible());
    UiHarness::click(editor.saveButton());
    EXPECT_EQ(save.count(), 1);

    // Both sit at the right of a strip above the text area: over no line of code, clear of the
    // scroll bar.
    const auto above = [&editor](QPushButton *button) {
        // The viewport is the text area without the scroll bar, so ending at or before its right
        // edge keeps a button clear of the bar.
        const QRect area = editor.viewport()->geometry();
        // mapTo() turns the button's corner into editor coordinates, the same ones the viewport's
        // geometry is given in, whatever widget the button sits in.
        const QRect box(button->mapTo(&editor, QPoint(0, 0)), button->size());
        EXPECT_TRUE(editor.rect().contains(box)) << button->text().toStdString();
        EXPECT_LE(box.bottom(), area.top()) << button->text().toStdString();
        EXPECT_LE(box.right(), area.right()) << button->text().toStdString();
        EXPECT_GT(box.left(), area.center().x()) << button->text().toStdString();
    };
    for (QPushButton *button : {editor.modeButton(), editor.saveButton()})
        above(button);
    // The buttons have to move with the right edge when the editor narrows from 700 to 500 pixels;
    // the events are processed first so that pending layout is done.
    editor.resize(500, 300);
    QCoreApplication::processEvents();
    above(editor.modeButton());
}

TEST(TerminalPaneTest, AppendedPiecesJoinWithNothingInBetween)
{
    TerminalPane pane;
    pane.setText(QStringLiteral("No terminal output yet."));
    // The pieces cover a leading line break, a line split in two, escape codes and a tab that must
    // stay as they are, a blank line, an empty piece and an end without a break.
    const QStringList pieces = {
        QStringLiteral("\n> Running Save...\n"),
        QStringLiteral("File saved: lib/main.dart\n"),
        QStringLiteral("half a "),
        QStringLiteral("line\n"),
        QStringLiteral("\x1b[31mred\x1b[0m\ttab\n\n"),
        QString(),
        QStringLiteral("no break at the end"),
    };
    QString expected = QStringLiteral("No terminal output yet.");
    for (const QString &piece : pieces) {
        pane.appendPiece(piece);
        expected += piece;
        // Compared after each piece, so a break slipped in between two of them, as
        // QPlainTextEdit's own appendPlainText() would add, shows at the piece that caused it.
        EXPECT_EQ(pane.toPlainText(), expected);
    }
    EXPECT_TRUE(pane.isReadOnly());
    EXPECT_TRUE(pane.textInteractionFlags() & Qt::TextSelectableByMouse);
    // setText() replaces what was there. The break that ends this text and the one that opens the
    // next piece together leave one blank line.
    pane.setText(QStringLiteral("Terminal cleared.\n"));
    pane.appendPiece(QStringLiteral("\n> Running Build...\n"));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("Terminal cleared.\n\n> Running Build...\n"));
}

TEST(TerminalPaneTest, NewOutputLeavesTheViewAndSelectionWhereTheUserHasThem)
{
    TerminalPane pane;
    pane.resize(400, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QString lines;
    for (int i = 0; i < 300; ++i)
        lines += QStringLiteral("line %1\n").arg(i);
    pane.setText(lines);
    QCoreApplication::processEvents();
    QScrollBar *bar = pane.verticalScrollBar();
    // QPlainTextEdit scrolls by lines, not pixels, so this says that more than 100 lines lie
    // outside the view and leaves room for the positions below.
    ASSERT_GT(bar->maximum(), 100);

    // The three positions are worked out once, before the loop. By the third round 100 more lines
    // have been added, so the old maximum is no longer the end and the view has to stay there.
    for (int start : {0, bar->maximum() / 2, bar->maximum()}) {
        SCOPED_TRACE(start);
        // The user selected some text, then scrolled.
        QTextCursor selection(pane.document());
        selection.setPosition(5);
        selection.setPosition(9, QTextCursor::KeepAnchor);
        // Setting the cursor scrolls it into view, so the scroll position has to be set after it.
        pane.setTextCursor(selection);
        bar->setValue(start);
        const int maximum = bar->maximum();
        for (int i = 0; i < 50; ++i)
            pane.appendPiece(QStringLiteral("more output %1\n").arg(i));
        QCoreApplication::processEvents();
        // Shows that the output did arrive; an unchanged position would prove nothing otherwise.
        EXPECT_GT(bar->maximum(), maximum);
        EXPECT_EQ(bar->value(), start);
        EXPECT_EQ(pane.textCursor().selectedText(),
                  QStringLiteral("0") + QChar(QChar::ParagraphSeparator) + QStringLiteral("li"));
    }
    // At the end too: a cursor parked at the end does not drag the view along.
    bar->setValue(bar->maximum() / 3);
    const int parked = bar->value();
    QTextCursor end(pane.document());
    end.movePosition(QTextCursor::End);
    pane.setTextCursor(end);
    // Placing the cursor at the end has just scrolled the view there, so it is put back before the
    // output comes.
    bar->setValue(parked);
    pane.appendPiece(QStringLiteral("tail\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), parked);
}

namespace {

// The block at the top of the pane's view.
QTextBlock topBlock(const TerminalPane &pane)
{
    // The point is in viewport coordinates, one pixel inside the top left corner, so it falls in
    // the first line shown.
    return pane.cursorForPosition(QPoint(1, 1)).block();
}

} // namespace

TEST(TerminalPaneTest, FollowsNewOutputFromTheEndAndOnlyFromThere)
{
    TerminalPane pane;
    pane.resize(400, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    QScrollBar *bar = pane.verticalScrollBar();
    // From the first piece on, while the text is shorter than the pane too.
    for (int i = 0; i < 300; ++i)
        pane.appendPiece(QStringLiteral("line %1\n").arg(i));
    QCoreApplication::processEvents();
    ASSERT_GT(bar->maximum(), 100);
    // No scrolling was done here: the pane starts empty, counts as being at its end, and has to
    // keep following once the text outgrows it.
    EXPECT_EQ(bar->value(), bar->maximum());

    struct Case
    {
        const char *name;
        int linesAboveTheEnd; // where the user left the view
        bool follows;
    };
    // The order matters. The second "at the end" follows a round where the view stayed put, so it
    // checks that following resumes once the user returns; -1 stands for the top.
    const Case cases[] = {
        {"at the end", 0, true},
        {"one line up", 1, false},
        {"back at the end", 0, true},
        {"at the top", -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.linesAboveTheEnd < 0 ? 0 : bar->maximum() - c.linesAboveTheEnd);
        const int before = bar->value();
        // Kept besides the scroll value because the same value could show other text if lines
        // above it changed.
        const QString top = topBlock(pane).text();
        // A piece that ends mid-line, and one that finishes it.
        pane.appendPiece(QStringLiteral("more output\nhalf a "));
        // The second piece tests that the pane still counts as at the end after moving itself for
        // the first one.
        pane.appendPiece(QStringLiteral("line\n"));
        QCoreApplication::processEvents();
        if (c.follows) {
            EXPECT_EQ(bar->value(), bar->maximum());
            // The two pieces add two lines, so the maximum grows by two and a view that never
            // moved fails here.
            EXPECT_GT(bar->value(), before);
        } else {
            EXPECT_EQ(bar->value(), before);
            EXPECT_EQ(topBlock(pane).text(), top);
        }
    }

    // Hidden behind the other tab, a pane that was at the end shows the end when it returns.
    bar->setValue(bar->maximum());
    // While the pane is hidden it cannot be painted, yet it has to remember that it was at the
    // end.
    pane.hide();
    for (int i = 0; i < 100; ++i)
        pane.appendPiece(QStringLiteral("while hidden %1\n").arg(i));
    pane.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
    // The text held 308 lines before hiding and has 408 now. Blocks count from 0, so a top block
    // past 300 means the view moved down to the recent output.
    EXPECT_GT(topBlock(pane).blockNumber(), 300);
}

TEST(TerminalPaneTest, KeepsTheScrollbackAndTheTextTheUserReadsWhileOldLinesDropOff)
{
    const int limit = TerminalLog::scrollbackLines;
    // Wired as the workspace wires it.
    TerminalLog log;
    TerminalPane pane;
    QObject::connect(&log, &TerminalLog::appended, &pane, &TerminalPane::appendPiece);
    QObject::connect(&log, &TerminalLog::cleared, &pane, &TerminalPane::setText);
    // The signals carry later changes only, so the text the log already holds is copied over by
    // hand.
    pane.setText(log.text());
    pane.resize(400, 200);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("No terminal output yet."));

    // 4 KB pieces, as a child's output comes, cut anywhere.
    int next = 0;
    // The numbering runs on across calls through the captured counter, so each line is unique and
    // a line's text tells which one it is.
    auto appendLines = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("output line %1\n").arg(next++);
        // Cutting at 4096 characters splits lines at arbitrary places; mid() returns what is left
        // for the last, shorter piece.
        for (qsizetype at = 0; at < text.size(); at += 4096)
            log.append(text.mid(at, 4096));
    };
    appendLines(limit + 5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.document()->blockCount(), limit);
    EXPECT_EQ(pane.document()->firstBlock().text(), QStringLiteral("output line 5001"));
    EXPECT_EQ(pane.toPlainText(), log.text());

    // The user scrolls up to read; old lines drop off above while the text in view stays.
    QScrollBar *bar = pane.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    QCoreApplication::processEvents();
    const QString reading = topBlock(pane).text();
    // The line being read is near the middle, so it survives only while half the limit is more
    // than 20000 lines. A limit lowered to about 40000 or less would need a smaller number here.
    appendLines(20000);
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.document()->blockCount(), limit);
    EXPECT_EQ(topBlock(pane).text(), reading);
    EXPECT_LT(bar->value(), bar->maximum());

    // Once the line read has dropped off too, the view shows the oldest line kept.
    appendLines(limit);
    QCoreApplication::processEvents();
    // The view stops at the top instead of jumping to the end, since the user had scrolled away
    // from it.
    EXPECT_EQ(topBlock(pane).blockNumber(), 0);
    EXPECT_EQ(pane.toPlainText(), log.text());
}

namespace {

// Places a panel in a plain window without a layout, so that its height is decided by the panel
// alone and can be compared in exact pixels.
class PromptPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(800, 600);
        // The window is the parent and deletes the panel, so the fixture must not.
        panel = new PromptPanel(&window);
        panel->move(0, 100);
        panel->resize(800, panel->height());
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Waits for the height animation to stop, where it must end at the panel's target.
    void settle()
    {
        UI_WAIT_UNTIL(panel->heightAnimation()->state() == QAbstractAnimation::Stopped);
        // Catches an animation that stopped short or aimed at an outdated target.
        EXPECT_EQ(panel->height(), panel->targetHeight());
    }

    QWidget window;
    PromptPanel *panel = nullptr;
};

} // namespace

TEST_F(PromptPanelTest, HeaderFoldsThePanelAndTheHeightFollowsThePromptsLines)
{
    EXPECT_FALSE(panel->expanded());
    EXPECT_EQ(panel->height(), 40);
    EXPECT_EQ(panel->header()->height(), 40);
    EXPECT_EQ(panel->arrowDirection(), QStringLiteral("up"));
    EXPECT_FALSE(panel->promptField()->isVisible());

    // Anywhere on the header, away from its labels, opens it.
    QTest::mouseClick(panel->header(), Qt::LeftButton, {},
                      QPoint(panel->header()->width() / 3, 20));
    EXPECT_TRUE(panel->expanded());
    EXPECT_EQ(panel->arrowDirection(), QStringLiteral("down"));
    // The state and the target change at once with the click, while the actual height gets there
    // over the animation; hence settle() before height() is read.
    EXPECT_EQ(panel->targetHeight(), 200);
    EXPECT_EQ(panel->heightAnimation()->duration(), 300);
    settle();
    EXPECT_EQ(panel->height(), 200);
    ASSERT_TRUE(panel->promptField()->isVisible());
    EXPECT_EQ(panel->promptField()->placeholderText(),
              QStringLiteral("e.g., Add a login screen with email and password fields"));

    QSignalSpy typed(panel, &PromptPanel::promptTextChanged);
    panel->promptField()->setFocus();
    QTest::keyClicks(panel->promptField(), QStringLiteral("Add a page"));
    for (const char *line : {"with a list", "and a button", "  in blue  "}) {
        QTest::keyClick(panel->promptField(), Qt::Key_Return);
        QTest::keyClicks(panel->promptField(), QString::fromUtf8(line));
    }
    const QString prompt = QStringLiteral("Add a page\nwith a list\nand a button\n  in blue  ");
    ASSERT_FALSE(typed.isEmpty());
    EXPECT_EQ(typed.last().at(0).toString(), prompt);
    EXPECT_EQ(panel->promptText(), prompt);
    // Four lines: 200 for the first and 20 for each of the other three.
    EXPECT_EQ(panel->targetHeight(), 260);
    settle();
    EXPECT_EQ(panel->height(), 260);

    // Folding keeps the prompt; opening shows it again at its height.
    UiHarness::click(panel->header());
    EXPECT_FALSE(panel->expanded());
    settle();
    EXPECT_EQ(panel->height(), 40);
    EXPECT_FALSE(panel->promptField()->isVisible());
    UiHarness::click(panel->header());
    settle();
    EXPECT_EQ(panel->height(), 260);
    EXPECT_EQ(panel->promptText(), prompt);

    // Back to one line shrinks it to the least height.
    QTextCursor all(panel->promptField()->document());
    // With everything selected, the typed "x" replaces the whole prompt, which takes it from four
    // lines to one.
    all.select(QTextCursor::Document);
    panel->promptField()->setTextCursor(all);
    QTest::keyClicks(panel->promptField(), QStringLiteral("x"));
    EXPECT_EQ(panel->promptText(), QStringLiteral("x"));
    settle();
    EXPECT_EQ(panel->height(), 200);
}

TEST_F(PromptPanelTest, PromptSetByTheScreenIsNotEchoedButSizesThePanel)
{
    QSignalSpy typed(panel, &PromptPanel::promptTextChanged);
    panel->setPromptText(QStringLiteral("1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12"));
    // Folded, the panel stays at its header's 40 pixels however long the prompt is.
    EXPECT_EQ(panel->targetHeight(), 40);
    panel->setExpanded(true);
    settle();
    // Twelve lines would ask for 200 + 11 * 20 = 420, which is cut to the maximum of 400.
    EXPECT_EQ(panel->height(), 400);
    panel->setPromptText(QString());
    settle();
    EXPECT_EQ(panel->height(), 200);
    // Echoing a prompt the screen itself set would report it as if the user had typed it.
    EXPECT_EQ(typed.count(), 0);
}

TEST_F(PromptPanelTest, ButtonsFollowTheSessionsState)
{
    panel->setExpanded(true);
    settle();
    QSignalSpy addSupabase(panel, &PromptPanel::addSupabaseClicked);
    QSignalSpy update(panel, &PromptPanel::updateWithAiClicked);

    panel->setCredits(7);
    EXPECT_EQ(panel->creditsLabel()->text(), QStringLiteral("Credits: 7"));

    ASSERT_TRUE(panel->addSupabaseButton()->isVisible());
    UiHarness::click(panel->addSupabaseButton());
    UiHarness::click(panel->updateButton());
    EXPECT_EQ(addSupabase.count(), 1);
    EXPECT_EQ(update.count(), 1);

    panel->setBusy(true);
    EXPECT_FALSE(panel->addSupabaseButton()->isEnabled());
    EXPECT_FALSE(panel->updateButton()->isEnabled());
    // Qt gives no clicks to a disabled button, so both counts have to stay at 1.
    UiHarness::click(panel->addSupabaseButton());
    UiHarness::click(panel->updateButton());
    EXPECT_EQ(addSupabase.count(), 1);
    EXPECT_EQ(update.count(), 1);
    panel->setBusy(false);
    EXPECT_TRUE(panel->addSupabaseButton()->isEnabled());
    EXPECT_TRUE(panel->updateButton()->isEnabled());

    // Once the project has the backend file, the button is gone, folded or not.
    panel->setBackendFilePresent(true);
    EXPECT_FALSE(panel->addSupabaseButton()->isVisible());
    // Opening the panel shows its contents again, which must not bring the hidden button back with
    // them.
    panel->setExpanded(false);
    panel->setExpanded(true);
    EXPECT_FALSE(panel->addSupabaseButton()->isVisible());
    EXPECT_TRUE(panel->updateButton()->isVisible());
}

TEST(AddSupabaseDialogTest, AddHandsOnBothFieldsAsTyped)
{
    // Each round builds a new dialog, so the fields start empty and the result of one round cannot
    // leak into the other.
    for (bool add : {true, false}) {
        SCOPED_TRACE(add ? "Add" : "Cancel");
        AddSupabaseDialog dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.title(), QStringLiteral("Add Supabase"));
        QLineEdit *url = UiHarness::field(&dialog, QStringLiteral("Supabase URL"));
        QLineEdit *key = UiHarness::field(&dialog, QStringLiteral("Anon Key"));
        ASSERT_TRUE(url && key);
        EXPECT_TRUE(url->text().isEmpty());
        EXPECT_TRUE(key->text().isEmpty());
        QSignalSpy requested(&dialog, &AddSupabaseDialog::addRequested);
        // The outer spaces are there on purpose: the dialog hands the text on untrimmed, so any
        // trimming is left to the receiver.
        UiHarness::type(url, QStringLiteral("  https://abc.supabase.co "));
        UiHarness::type(key, QStringLiteral(" anon-key "));
        UiHarness::click(
            UiHarness::button(&dialog, add ? QStringLiteral("Add") : QStringLiteral("Cancel")));
        EXPECT_FALSE(dialog.isVisible());
        if (add) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            // Fatal, because the signal's arguments are read by index next: the URL first, then
            // the key.
            ASSERT_EQ(requested.count(), 1);
            EXPECT_EQ(requested.at(0).at(0).toString(),
                      QStringLiteral("  https://abc.supabase.co "));
            EXPECT_EQ(requested.at(0).at(1).toString(), QStringLiteral(" anon-key "));
        } else {
            EXPECT_EQ(dialog.result(), QDialog::Rejected);
            EXPECT_EQ(requested.count(), 0);
        }
    }
}

TEST(PromptPanelHeight, GrowsTwentyPixelsALineBetween200And400)
{
    // The height is 200 + 20 * (lines - 1), capped at 400: 6 lines give 300, 11 reach the cap
    // exactly, and 30 would give 780 without it.
    const struct
    {
        int lines;
        int height;
    } cases[] = {{1, 200}, {4, 260}, {6, 300}, {11, 400}, {30, 400}};
    for (const auto &c : cases) {
        // A text of n lines has n - 1 breaks, so one line is the empty string.
        const QString text = QString(c.lines - 1, u'\n');
        EXPECT_EQ(PromptPanel::heightFor(text), c.height) << c.lines;
    }
}
