#include "screens/workspace/code_editor.h"

#include "screens/widgets/screen_style.h"
#include "shell/theme.h"

#include <Qsci/qscilexerbash.h>
#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercss.h>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerjava.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qscilexerjson.h>
#include <Qsci/qscilexermarkdown.h>
#include <Qsci/qscilexerproperties.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qscilexeryaml.h>

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>

namespace {

namespace EditorColors = Theme::Code;

// Languages that QScintilla has no lexer for but whose code reads like C: the C++ lexer with
// their own keywords (set 1) and built-in types (set 2).
class KeywordLexer : public QsciLexerCPP
{
public:
    KeywordLexer(const char *language, const char *keywords, const char *types, QObject *parent)
        : QsciLexerCPP(parent), m_language(language), m_keywords(keywords), m_types(types)
    {
    }

    const char *language() const override { return m_language; }

    const char *keywords(int set) const override
    {
        switch (set) {
        case 1:
            return m_keywords;
        case 2:
            return m_types;
        default:
            return nullptr;
        }
    }

private:
    const char *m_language;
    const char *m_keywords;
    const char *m_types;
};

const char dartKeywords[] =
    "abstract as assert async await base break case catch class const continue covariant default "
    "deferred do dynamic else enum export extends extension external factory false final finally "
    "for Function get hide if implements import in interface is late library mixin new null of "
    "on operator part required rethrow return sealed set show static super switch sync this throw "
    "true try typedef var void when while with yield";
const char dartTypes[] =
    "bool double int num String List Map Set Iterable Future FutureOr Stream Object Never Null "
    "Record Symbol Type Uri Duration DateTime BigInt RegExp Pattern Comparable Enum Error "
    "Exception";
const char kotlinKeywords[] =
    "abstract actual annotation as break by catch class companion const constructor continue "
    "crossinline data do dynamic else enum expect external false field file final finally for fun "
    "get if import in infix init inline inner interface internal is lateinit noinline null object "
    "open operator out override package private protected public reified return sealed set super "
    "suspend tailrec this throw true try typealias typeof val value var vararg when where while";
const char kotlinTypes[] =
    "Any Unit Nothing Boolean Byte Short Int Long Float Double Char String Array List MutableList "
    "Map MutableMap Set MutableSet Sequence Pair Triple";
const char swiftKeywords[] =
    "actor any associatedtype async await break case catch class continue convenience default "
    "defer deinit didSet do dynamic else enum extension fallthrough false fileprivate final for "
    "func get guard if import in indirect infix init inout internal is lazy let mutating nil "
    "nonisolated nonmutating open operator optional override postfix precedencegroup prefix "
    "private protocol public repeat required rethrows return self Self set some static struct "
    "subscript super switch throw throws true try typealias unowned var weak where while willSet";
const char swiftTypes[] =
    "Any AnyObject Bool Character Double Float Int Int8 Int16 Int32 Int64 UInt UInt8 UInt16 UInt32 "
    "UInt64 String Array Dictionary Set Optional Result Void Never Error";

QsciLexer *makeLexer(const QString &languageId, QObject *parent)
{
    if (languageId == u"dart")
        return new KeywordLexer("Dart", dartKeywords, dartTypes, parent);
    if (languageId == u"kotlin")
        return new KeywordLexer("Kotlin", kotlinKeywords, kotlinTypes, parent);
    if (languageId == u"swift")
        return new KeywordLexer("Swift", swiftKeywords, swiftTypes, parent);
    if (languageId == u"cpp" || languageId == u"c")
        return new QsciLexerCPP(parent);
    if (languageId == u"java")
        return new QsciLexerJava(parent);
    if (languageId == u"javascript")
        return new QsciLexerJavaScript(parent);
    if (languageId == u"json")
        return new QsciLexerJSON(parent);
    if (languageId == u"yaml")
        return new QsciLexerYAML(parent);
    if (languageId == u"xml")
        return new QsciLexerXML(parent);
    if (languageId == u"html")
        return new QsciLexerHTML(parent);
    if (languageId == u"css")
        return new QsciLexerCSS(parent);
    if (languageId == u"markdown")
        return new QsciLexerMarkdown(parent);
    if (languageId == u"bash")
        return new QsciLexerBash(parent);
    if (languageId == u"properties")
        return new QsciLexerProperties(parent);
    return nullptr;
}

// The lexers name their styles ("Single-quoted string", "Inactive comment", "Keyword set 2",
// "Tag", ...) but colour them for a light background; the names carry across every lexer, so
// the dark colours are chosen by name.
QColor darkColorFor(const QString &description)
{
    const auto has = [&](const char *word) {
        return description.contains(QLatin1String(word), Qt::CaseInsensitive);
    };
    if (has("inactive"))
        return EditorColors::inactive;
    if (has("error") || has("unclosed") || has("bad "))
        return EditorColors::error;
    if (has("comment"))
        return EditorColors::comment;
    if (has("regular expression") || has("regex"))
        return EditorColors::regex;
    if (has("string") || has("character") || has("here document") || has("backtick") ||
        has("value") || has("code"))
        return EditorColors::string;
    if (has("number"))
        return EditorColors::number;
    if (has("pre-processor") || has("preprocessor") || has("document delimiter") ||
        has("important") || has("@-rule") || has("directive"))
        return EditorColors::preprocessor;
    if (has("secondary") || has("class") || has("global") || has("type") || has("selector") ||
        has("emphasis"))
        return EditorColors::type;
    if (has("keyword") || has("tag") || has("header") || has("section") || has("link") ||
        has("list item") || has("block quote") || has("horizontal rule") || has("pre-char"))
        return EditorColors::keyword;
    if (has("property") || has("attribute") || has("key") || has("variable") || has("scalar") ||
        has("parameter"))
        return EditorColors::name;
    return EditorColors::text;
}

void applyDarkTheme(QsciLexer *lexer, const QFont &font)
{
    lexer->setDefaultPaper(EditorColors::background);
    lexer->setDefaultColor(EditorColors::text);
    lexer->setDefaultFont(font);
    lexer->setPaper(EditorColors::background, -1);
    lexer->setFont(font, -1);
    // Styles without a name are unused by the lexer; Scintilla's own styles (line numbers,
    // braces) come from the editor.
    for (int style = 0; style < 256; ++style) {
        const QString description = lexer->description(style);
        if (description.isEmpty())
            continue;
        // YAML's "identifiers" are its keys; elsewhere identifiers are plain text.
        const bool yamlKey =
            qstrcmp(lexer->language(), "YAML") == 0 && description == u"Identifier";
        lexer->setColor(yamlKey ? EditorColors::name : darkColorFor(description), style);
        lexer->setEolFill(false, style);
    }
}

// Source Code Pro at 14 pixels. Scintilla sizes its styles in points only (a font sized in
// pixels reaches it as size -1 and comes out minute), so the size is handed over in points.
QFont editorFont()
{
    QFont font = themeFont(ThemeFont::SourceCodePro, 14);
    const QScreen *screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    font.setPointSizeF(14.0 * 72.0 / dpi);
    return font;
}

// Above and below the mode and save buttons in their strip.
constexpr int buttonGap = 4;

} // namespace

CodeEditor::CodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    setObjectName(QStringLiteral("codeEditor"));
    setFrameShape(QFrame::NoFrame);
    setUtf8(true);
    setTabWidth(8);
    setAutoIndent(true);
    setWrapMode(WrapNone);
    setBraceMatching(SloppyBraceMatch);
    // The horizontal scroll range follows the longest line instead of a fixed guess.
    SendScintilla(SCI_SETSCROLLWIDTH, 1);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1);

    setMarginType(0, NumberMargin);
    // A little air between the line numbers and the code.
    SendScintilla(SCI_SETMARGINLEFT, 0, 8);
    setMarginWidth(1, 0);
    setMarginsBackgroundColor(EditorColors::background);
    setMarginsForegroundColor(EditorColors::lineNumber);
    setMarginsFont(editorFont());
    setCaretForegroundColor(EditorColors::caret);
    setCaretLineBackgroundColor(EditorColors::caretLine);
    setSelectionBackgroundColor(EditorColors::selection);
    resetSelectionForegroundColor();
    setMatchedBraceBackgroundColor(EditorColors::caretLine);
    setMatchedBraceForegroundColor(EditorColors::text);
    setUnmatchedBraceForegroundColor(EditorColors::error);
    applyPlainTheme();
    fitLineNumbers();

    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("editorButtons"));
    auto *row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_modeButton = new QPushButton(QStringLiteral("Edit Mode"));
    m_modeButton->setObjectName(QStringLiteral("editorModeButton"));
    m_saveButton = new QPushButton(QStringLiteral("Save"));
    m_saveButton->setObjectName(QStringLiteral("editorSaveButton"));
    ScreenStyle::setRole(m_modeButton, ScreenStyle::ButtonRole::Primary);
    ScreenStyle::setRole(m_saveButton, ScreenStyle::ButtonRole::Success);
    for (QPushButton *button : {m_modeButton, m_saveButton}) {
        button->setCursor(Qt::PointingHandCursor);
        // Reached with Tab; a click leaves the focus in the code.
        button->setFocusPolicy(Qt::TabFocus);
        row->addWidget(button);
    }
    connect(m_modeButton, &QPushButton::clicked, this, &CodeEditor::modeButtonClicked);
    connect(m_saveButton, &QPushButton::clicked, this, &CodeEditor::saveClicked);
    viewport()->installEventFilter(this);

    connect(this, &QsciScintilla::textChanged, this, [this] {
        fitLineNumbers();
        if (!m_replacing)
            Q_EMIT codeEdited();
    });
    setEditable(false);
}

QsciLexer *CodeEditor::lexerFor(const QString &languageId)
{
    const auto found = m_lexers.constFind(languageId);
    if (found != m_lexers.constEnd())
        return *found;
    QsciLexer *made = makeLexer(languageId, this);
    if (made)
        applyDarkTheme(made, editorFont());
    m_lexers.insert(languageId, made);
    return made;
}

void CodeEditor::setLanguage(const QString &languageId)
{
    m_language = languageId;
    // A reason shown instead of a file stays uncoloured; setCode brings the colouring back.
    if (!m_unavailable)
        useLexer(lexerFor(languageId));
}

void CodeEditor::useLexer(QsciLexer *wanted)
{
    if (wanted == lexer())
        return;
    setLexer(wanted);
    if (!wanted)
        applyPlainTheme();
    // The margin's style is reset with the lexer.
    setMarginsBackgroundColor(EditorColors::background);
    setMarginsForegroundColor(EditorColors::lineNumber);
    setMarginsFont(editorFont());
    m_lineNumberDigits = 0;
    fitLineNumbers();
}

void CodeEditor::applyPlainTheme()
{
    setPaper(EditorColors::background);
    setColor(EditorColors::text);
    setFont(editorFont());
}

void CodeEditor::setCode(const QString &text)
{
    if (m_unavailable) {
        m_unavailable = false;
        setWrapMode(WrapNone);
        useLexer(lexerFor(m_language));
        applyEditable();
    }
    m_replacing = true;
    setText(text);
    m_replacing = false;
}

void CodeEditor::showUnavailable(const QString &reason)
{
    useLexer(nullptr);
    m_unavailable = true;
    // A long reason (a path, an OS message) is read whole, not scrolled to.
    setWrapMode(WrapWord);
    m_replacing = true;
    setText(QStringLiteral("This file cannot be shown in the editor, and nothing of it is saved "
                           "from here.\n\n") +
            reason);
    m_replacing = false;
    applyEditable();
}

void CodeEditor::setEditable(bool editable)
{
    m_editable = editable;
    applyEditable();
}

void CodeEditor::applyEditable()
{
    const bool editable = m_editable && !m_unavailable;
    setReadOnly(!editable);
    // A caret in a view that cannot be typed into only misleads.
    setCaretWidth(editable ? 2 : 0);
    setCaretLineVisible(editable);
    m_modeButton->setText(m_editable ? QStringLiteral("View Mode") : QStringLiteral("Edit Mode"));
    m_buttons->setVisible(!m_unavailable);
    m_saveButton->setVisible(m_editable);
    placeButtons();
}

void CodeEditor::fitLineNumbers()
{
    int digits = 1;
    for (int count = lines(); count >= 10; count /= 10)
        ++digits;
    if (digits == m_lineNumberDigits)
        return;
    m_lineNumberDigits = digits;
    // One digit to spare on each side reads better than numbers against the text.
    setMarginWidth(0, QString(digits + 2, u'0'));
}

void CodeEditor::placeButtons()
{
    m_buttons->adjustSize();
    // The buttons get a strip of their own above the text, so that no line hides under them.
    const int strip = m_buttons->isVisibleTo(this) ? m_buttons->height() + 2 * buttonGap : 0;
    if (viewportMargins().top() != strip)
        setViewportMargins(0, strip, 0, 0);
    const QRect area = contentsRect();
    m_buttons->move(area.right() - m_buttons->width() - 12, area.top() + buttonGap);
    m_buttons->raise();
}

void CodeEditor::keyPressEvent(QKeyEvent *event)
{
    // While editing, Tab indents; Ctrl+Tab is the way out, as in Qt's own text editors.
    const bool ctrlTab = (event->modifiers() & Qt::ControlModifier) &&
                         (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab);
    if (ctrlTab) {
        const bool back =
            event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        QWidget::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    QsciScintilla::keyPressEvent(event);
}

bool CodeEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport() && event->type() == QEvent::Resize)
        placeButtons();
    return QsciScintilla::eventFilter(watched, event);
}

void CodeEditor::resizeEvent(QResizeEvent *event)
{
    QsciScintilla::resizeEvent(event);
    placeButtons();
}
