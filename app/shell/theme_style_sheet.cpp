/*
 * Builds the application's style sheet text in two stages. styleSheet() first joins the constant
 * rule blocks and the generated button rules into one string, in an order the cascade depends on:
 * between equally specific selectors the later rule wins. fillColours() then walks that string
 * once and swaps the "@name" markers for the colours listed in colourTokens(). Button colours that
 * need a lighter and a darker shade are passed as QColor instead and written out while their rules
 * are generated.
 */
#include "theme.h"

#include <QHash>

// The application's one style sheet. Rules select widgets by object name, or by a property that
// says what the widget is for: "role" on push buttons (primary, danger, success, choice, text,
// icon), "textRole" on labels (message, body, note). Colours are written "@name" and filled in
// from the theme's colours. Every highlight (a selection, a ticked box, the selected tab, a
// focused field) is in the one accent colour, with dark text on it.

namespace {

// A filled, rounded push button: lighter under the pointer, darker while pressed.
QString filledButton(const QString &selector, const QColor &background, const QColor &text,
                     int radius)
{
    // The three arg() calls fill %1 to %3, then %4, then %5 and %6, because each call takes the
    // lowest markers still left; reordering them would put the radius where a colour belongs. The
    // "@" names pass through untouched for fillColours(). The selector must be a single one: with
    // "A, B" the appended :hover would apply to B alone. lighter(112) multiplies the colour's HSV
    // value by 1.12 and darker(115) divides it by 1.15, so a value of 200 becomes 224 under the
    // pointer and about 173 while pressed.
    return QStringLiteral("%1 { background: %2; color: %3; border: none; border-radius: %4px;"
                          " padding: 8px 16px; font-weight: bold; }\n"
                          "%1:hover { background: %5; }\n"
                          "%1:pressed { background: %6; }\n"
                          "%1:disabled { background: @disabledFill; color: @disabledText; }\n")
        .arg(selector, Theme::css(background), Theme::css(text))
        .arg(radius)
        .arg(Theme::css(background.lighter(112)), Theme::css(background.darker(115)));
}

// A push button that is only its text.
QString textButton(const QString &selector, const QColor &text)
{
    // There is no :pressed rule here. For a QPushButton[role=...] selector the first rule is as
    // specific as the base QPushButton:pressed and comes later in the sheet, so the accent fill of
    // a pressed plain button does not show; an id selector wins whatever the order.
    return QStringLiteral("%1 { background: transparent; color: %2; border: none;"
                          " padding: 8px 12px; }\n"
                          "%1:hover { background: @textHover; border-radius: 4px; }\n"
                          "%1:disabled { color: @disabledText; }\n")
        .arg(selector, Theme::css(text));
}

// Defaults for whole widget classes, kept to weak selectors so that a rule with an object name, or
// a later one with a property, can override single declarations and inherit the rest. A property
// selector such as [transparent="true"] is matched when the widget is polished; after changing
// such a property at run time, the widget has to be polished again before its look follows.
const char *const baseRules = R"(
QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {
    background: @field; color: @text; border: none; border-radius: 8px;
    padding: 8px 12px; selection-background-color: @accent; selection-color: @darkText;
}
QLineEdit { lineedit-password-character: 8226; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox QAbstractItemView { background: @surface; color: @text; border: none;
    selection-background-color: @accent; selection-color: @darkText; outline: none; }
QPushButton { background: @accent; color: @darkText; border: none; border-radius: 6px;
    padding: 8px 16px; font-weight: 500; }
QPushButton:hover { background: @accentHover; }
QPushButton:pressed { background: @accentPressed; }
QPushButton:disabled { background: @disabledFill; color: @disabledText; }
QPushButton:flat { background: transparent; color: @accent; }
QToolTip { background: @surface; color: @text; border: none; padding: 4px 8px; }
QMenu { background: @surface; color: @text; border: none; border-radius: 4px; padding: 6px 0; }
QMenu::item { padding: 8px 24px; }
QMenu::item:selected { background: @field; }
QMenu::item:disabled { color: @text; }
QMenu::separator { height: 1px; background: @disabledFill; margin: 4px 0; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }
QScrollBar::handle { background: @scrollHandle; border-radius: 4px; min-height: 24px;
    min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QScrollArea[transparent="true"] { background: transparent; }
QFrame#horizontalRule { background: @rule; }
)";

// Buttons by role; the rules of one selector come after the base rules so that they win over
// QPushButton:hover and :pressed, which are as specific.
const char *const roleRules = R"(
QPushButton[role="choice"] { padding: 10px 16px; }
QPushButton[role="icon"] { background: transparent; border: none; padding: 4px; }
QPushButton[role="icon"]:hover { background: @iconHover; border-radius: 4px; }
QLabel[textRole="message"] { color: @bodyText; font-size: 15px; }
QLabel[textRole="body"] { color: @bodyText; font-size: 14px; }
QLabel[textRole="note"] { color: @mutedText; font-size: 13px; }
)";

// A held permission row greys its labels through an id, a property and two types, which outranks
// the lone id of #permissionName and #permissionDescription although those stand further down.
// Shortening that selector to a plain id would let the later colours win. In the same way
// :checked:disabled beats :checked by its extra state, so a ticked box that cannot be changed
// loses the accent.
const char *const dialogRules = R"(
ScreenDialog { background: @surface; border-radius: 12px; }
ScreenDialog QLabel { color: @text; background: transparent; }
ScreenDialog QLineEdit { border-radius: 6px; padding: 8px 10px; font-size: 15px; }
#dialogClose:hover { border-radius: 12px; }
#projectNameCaption { font-size: 15px; }
#detailsFeaturesTitle { font-weight: bold; font-size: 16px; }
#showError { color: @error; text-align: left; font-size: 14px; }
#dialogProblem { color: @lightRed; font-size: 14px; }
#historyList { background: @listFill; color: @text; border: none; outline: none; }
#historyList::item { padding: 4px; border: none; }
#historyList::item:selected { background: @accent; color: @darkText; }
#historyList QHeaderView::section { background: transparent; color: @headerText; border: none;
    padding: 4px; }
#permissionList { background: transparent; }
#permissionRows, #permissionRows * { background: transparent; }
#permissionRows QCheckBox::indicator { width: 16px; height: 16px; border-radius: 3px;
    border: 2px solid @checkOutline; background: transparent; }
#permissionRows QCheckBox::indicator:checked { border-color: @accent; background: @accent; }
#permissionRows QCheckBox::indicator:checked:disabled { border-color: @disabledFill;
    background: @disabledFill; }
#permissionRows QWidget[held="true"] QLabel { color: @disabledText; }
#permissionName { color: @text; font-size: 15px; }
#permissionDescription { color: @mutedText; font-size: 13px; }
)";

// #formField draws the frame, so the inputs inside it give up their own background and border. Its
// border is 2px wide and transparent even without focus: focusing changes the colour only, and the
// contents do not move. #authAction adds just a font size here; its fill, radius and padding come
// from filledButton().
const char *const authRules = R"(
#loginScreen, #registerScreen { background: @authPage; }
#authTitle { color: @text; background: transparent; }
#authError { color: @lightRed; background: transparent; font-size: 14px; }
#authAction { font-size: 16px; }
#formField { background: @field; border-radius: 8px; border: 2px solid transparent; }
#formField[focused="true"] { border-color: @accent; }
#formField QLabel { background: transparent; }
#formFieldCaption { color: @secondaryText; font-size: 12px; }
#formFieldPrefix { color: @text; font-size: 15px; }
#formField QLineEdit, #formField QComboBox { background: transparent; border: none; color: @text;
    font-size: 15px; padding: 2px 0; }
#formField QComboBox::drop-down { border: none; width: 24px; }
#formField QComboBox QAbstractItemView { background: @field; color: @text;
    selection-background-color: @accent; selection-color: @darkText; }
)";

// The #userMenu rules carry an id and therefore replace the matching QMenu rules of the base block
// declaration by declaration; what they leave out, such as the 4px corner radius, still comes from
// there. Likewise the id of #avatar outranks the class-wide button states, which is why it needs a
// hover rule of its own.
const char *const homeRules = R"(
#homeScreen { background: @homePage; }
#homePage { background: transparent; }
#homeHeader { background: @homePage; border-bottom: 1px solid @homeLine; }
#homeTitle { color: @text; }
#homeHeading { color: @text; background: transparent; }
#homeProjectsChip, #homeCreditsChip { border-radius: 14px; padding: 4px 12px; font-weight: bold;
    font-size: 13px; }
#homeProjectsChip { background: @blue; color: @text; }
#homeCreditsChip { background: @accent; color: @darkText; }
#avatar { background: @blue; color: @text; border: none; border-radius: 18px; font-weight: bold;
    font-size: 16px; padding: 0; }
#avatar:hover { background: @avatarHover; }
QMenu#userMenu { background: @surface; color: @text; border: 1px solid @field; padding: 6px; }
QMenu#userMenu::item { padding: 8px 24px 8px 12px; }
QMenu#userMenu::item:disabled { color: @text; }
QMenu#userMenu::item:selected { background: @field; }
QMenu#userMenu::separator { height: 1px; background: @menuLine; margin: 4px 8px; }
#projectModified { color: @faintText; font-size: 12px; background: transparent; }
#createProjectCard QLabel { color: @text; background: transparent; }
#deleteProject { padding: 6px; }
#deleteProject:hover { background: @deleteHover; border-radius: 16px; }
)";

// #generateButton is styled twice: filledButton() gives it colours, radius and a padding of 8px
// 16px, and this block, appended later with the same selector, widens the padding to 8px 20px and
// sets the font size. The description field is transparent so that #requestCard shows as its
// frame, including the accent border while focused.
const char *const codeGenRules = R"(
#codeGenScreen { background: @background; }
#codeGenBar { background: @surface; }
#backButton { padding: 8px; }
#backButton:hover { border-radius: 20px; }
#codeGenTitle, #greeting { color: @text; }
#codeGenSubtitle { color: @secondaryText; font-size: 15px; background: transparent; }
#codeGenProject { color: @text; font-size: 15px; font-weight: bold; background: transparent; }
#creditsBadge { background: @accent; color: @darkText; border-radius: 14px; padding: 4px 14px;
    font-weight: bold; font-size: 13px; }
#question { color: @secondaryText; font-size: 18px; background: transparent; }
#requestCard { background: @surface; border: 1px solid @outline; border-radius: 16px; }
#requestCard[focused="true"] { border: 2px solid @accent; }
QPlainTextEdit#description { background: transparent; color: @text; font-size: 16px; }
#targetSelector { padding: 6px 12px; font-size: 14px; }
#targetSelector::drop-down { border: none; width: 20px; }
#targetSelector QAbstractItemView { background: @field; color: @text;
    selection-background-color: @accent; selection-color: @darkText; }
#generateButton { font-size: 15px; padding: 8px 20px; }
#orRow QLabel { color: @secondaryText; font-weight: bold; font-size: 14px;
    background: transparent; }
#templatesTitle { color: @text; background: transparent; }
#templateSearch { border-radius: 8px; padding: 6px 8px; font-size: 14px; }
#noTemplates { color: @secondaryText; font-size: 15px; background: transparent; }
#templateCard { background: @surface; border-radius: 10px; }
#templateCard:hover { background: @field; }
#statusBox { background: @surface; color: @text; border-radius: 8px; padding: 12px;
    font-size: 14px; }
#busyPanel { background: @surface; border-radius: 16px; }
#busyTitle { color: @text; font-weight: bold; font-size: 14px; background: transparent; }
#busyNote { color: @secondaryText; font-size: 12px; background: transparent; }
)";

// The order of the row rules matters: #fileRow:hover and #fileRow[selected="true"] are equally
// specific, so the selected one has to come second for a selected row to keep its colour under the
// pointer. The tool and sideTab button rules rely on their position too, since they only tie with
// QPushButton:hover and :pressed from the base block.
const char *const workspaceRules = R"(
#workspaceScreen { background: @wsBackground; }
#workspaceToolbar { background: @wsBar; border-bottom: 1px solid @wsBorder; }
#workspaceToolbar QFrame[toolGroup="true"] { border: 1px solid @wsBorder; border-radius: 4px; }
#workspaceToolbar QLabel#projectName { color: @text; font-weight: bold; font-size: 14px; }
QPushButton[tool="true"] { background: transparent; color: @text; border: none; padding: 3px 8px;
    font-size: 12px; }
QPushButton[tool="true"]:hover { background: @toolHover; }
QPushButton[tool="true"]:disabled { color: @toolDisabledText; }
#backToProjects, #refreshWorkspace, #projectHistory { padding: 6px; }
#fileExplorer { background: @wsPanel; }
#fileExplorer QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
#fileExplorer QScrollBar::handle:vertical { background: @narrowScrollHandle; border-radius: 4px;
    min-height: 24px; }
#fileExplorer QScrollBar::add-line:vertical, #fileExplorer QScrollBar::sub-line:vertical {
    height: 0; }
#fileExplorer QScrollBar::add-page:vertical, #fileExplorer QScrollBar::sub-page:vertical {
    background: none; }
#explorerTitle { color: @wsDimText; font-weight: bold; font-size: 12px; letter-spacing: 1px; }
#explorerAction, #sidePaneAction { padding: 3px; }
#fileTree { background: transparent; }
#fileRow, #folderRow { background: transparent; }
#fileRow:hover, #folderRow:hover { background: @rowHover; }
#fileRow[selected="true"] { background: @wsSelection; }
#fileRow QLabel, #folderRow QLabel { color: @wsDimText; font-size: 13px; }
#closeTab, #deleteFile { padding: 2px; }
#editorTabs { background: @wsPanel; }
#editorTab { background: @wsPanel; border-right: 1px solid @wsBorder; }
#editorTab[selected="true"] { background: @wsEditor; border-bottom: 2px solid @accent; }
#tabName { color: @wsDimText; font-size: 13px; }
#editorTab[selected="true"] #tabName { color: @text; }
#unsavedMarker { color: @text; font-size: 10px; }
#editorModeButton, #editorSaveButton { padding: 4px 12px; font-size: 12px; }
#promptPanel { background: @wsPanel; border-top: 1px solid @wsBorder; }
#promptHeader { background: @wsBar; border: none; }
#promptHeader:hover { background: @wsBarHover; }
#promptTitle { color: @text; font-weight: bold; font-size: 13px; background: transparent; }
#promptCredits { background: @blue; color: @text; border-radius: 12px; padding: 0px 10px;
    font-weight: bold; font-size: 12px; }
QPlainTextEdit#promptField { background: @wsEditor; color: @text; border: 1px solid @wsBorder;
    border-radius: 4px; padding: 4px; }
#updateWithAiButton:disabled { background: @busyGrey; color: @headerText; }
#sidePane { background: @wsPanel; }
#sidePaneHeader { background: @wsBar; }
QPushButton[sideTab="true"] { background: transparent; color: @wsDimText; border: none;
    padding: 0 12px; font-size: 12px; font-weight: bold; }
QPushButton[sideTab="true"][active="true"] { background: @wsDarker; color: @text; }
#workspaceStatusBar { background: @wsBlue; }
#workspaceStatusBar[error="true"] { background: @error; }
#workspaceStatusBar QLabel { color: @text; font-size: 12px; }
TerminalPane { background: @codeBackground; color: @codeText;
    selection-background-color: @codeSelection; }
#liveOutputLines { color: @liveOutput; background: @liveOutputScrim; padding: 8px; }
#liveOutputElapsed { color: @text; }
)";

// A notice whose kind is neither "error" nor "success" keeps the first two rules. The last rule
// joins the parent's property to the label's id because the kind is set on #notice, not on the
// text inside it.
const char *const noticeRules = R"(
#notice { background: @noticeBackground; }
#noticeText { color: @noticeText; background: transparent; }
#notice[kind="error"] { background: @error; }
#notice[kind="success"] { background: @success; }
#notice[kind="error"] #noticeText, #notice[kind="success"] #noticeText { color: @text; }
)";

// The vocabulary of the rule blocks: a new "@name" needs an entry here. Keys are case-sensitive
// and may hold letters and digits only, because fillColours() ends a name at the first other
// character; a key like "row-hover" would be looked up as "row".
QHash<QString, QColor> colourTokens()
{
    using namespace Theme;
    // The workspace and code colours get prefixed keys because the table is flat: Theme, Workspace
    // and Code each have a "background", and with equal keys the last entry would replace the
    // others.
    return {
        {QStringLiteral("surface"), surface},
        {QStringLiteral("background"), background},
        {QStringLiteral("accent"), accent},
        {QStringLiteral("accentHover"), accentHover},
        {QStringLiteral("accentPressed"), accentPressed},
        {QStringLiteral("field"), field},
        {QStringLiteral("text"), text},
        {QStringLiteral("darkText"), darkText},
        {QStringLiteral("secondaryText"), secondaryText},
        {QStringLiteral("error"), error},
        {QStringLiteral("success"), success},
        {QStringLiteral("blue"), blue},
        {QStringLiteral("avatarHover"), blue.lighter(115)},
        {QStringLiteral("lightRed"), lightRed},
        {QStringLiteral("busyGrey"), busyGrey},
        {QStringLiteral("menuLine"), menuLine},
        {QStringLiteral("authPage"), authPage},
        {QStringLiteral("homePage"), homePage},
        {QStringLiteral("homeLine"), homeLine},
        {QStringLiteral("bodyText"), bodyText},
        {QStringLiteral("headerText"), headerText},
        {QStringLiteral("checkOutline"), checkOutline},
        {QStringLiteral("mutedText"), mutedText},
        {QStringLiteral("faintText"), faintText},
        {QStringLiteral("disabledText"), disabledText},
        {QStringLiteral("toolDisabledText"), toolDisabledText},
        {QStringLiteral("scrollHandle"), scrollHandle},
        {QStringLiteral("rule"), rule},
        {QStringLiteral("narrowScrollHandle"), narrowScrollHandle},
        {QStringLiteral("outline"), outline},
        {QStringLiteral("disabledFill"), disabledFill},
        {QStringLiteral("iconHover"), iconHover},
        {QStringLiteral("toolHover"), toolHover},
        {QStringLiteral("textHover"), textHover},
        {QStringLiteral("listFill"), listFill},
        {QStringLiteral("rowHover"), rowHover},
        {QStringLiteral("deleteHover"), deleteHover},
        {QStringLiteral("noticeBackground"), noticeBackground},
        {QStringLiteral("noticeText"), noticeText},
        {QStringLiteral("wsBackground"), Workspace::background},
        {QStringLiteral("wsEditor"), Workspace::editor},
        {QStringLiteral("wsPanel"), Workspace::panel},
        {QStringLiteral("wsBar"), Workspace::bar},
        {QStringLiteral("wsBarHover"), Workspace::barHover},
        {QStringLiteral("wsDarker"), Workspace::darker},
        {QStringLiteral("wsBorder"), Workspace::border},
        {QStringLiteral("wsSelection"), Workspace::selection},
        {QStringLiteral("wsBlue"), Workspace::blue},
        {QStringLiteral("wsDimText"), Workspace::dimText},
        {QStringLiteral("codeBackground"), Code::background},
        {QStringLiteral("codeText"), Code::text},
        {QStringLiteral("codeSelection"), Code::selection},
        {QStringLiteral("liveOutput"), liveOutput},
        {QStringLiteral("liveOutputScrim"), liveOutputScrim},
    };
}

// Replaces every "@name" by its colour; a name without a colour stays as written, so that the
// theme's test finds it.
QString fillColours(const QString &sheet)
{
    // Built once per call, before the loop, rather than for each name found.
    const QHash<QString, QColor> tokens = colourTokens();
    QString filled;
    // Only a first estimate, since a colour may be longer or shorter than its name; the string
    // grows if needed.
    filled.reserve(sheet.size());
    qsizetype i = 0;
    while (i < sheet.size()) {
        const QChar c = sheet.at(i);
        if (c != u'@') {
            filled += c;
            ++i;
            continue;
        }
        // Takes the longest run of letters and digits, so "@textHover" is never mistaken for
        // "@text" followed by "Hover", as replacing one name after another could do. For "@text;"
        // the run stops at the semicolon and the name is "text".
        qsizetype end = i + 1;
        while (end < sheet.size() && sheet.at(end).isLetterOrNumber())
            ++end;
        const QString name = sheet.mid(i + 1, end - i - 1);
        const auto found = tokens.constFind(name);
        // The fallback copies from i, not i + 1, so an unknown name keeps its "@". A lone "@"
        // gives an empty name, is not found and is copied as it is.
        filled += found == tokens.constEnd() ? sheet.mid(i, end - i) : Theme::css(*found);
        // Continues at the character that ended the name, which the next round copies. As end is
        // at least i + 1 the loop always advances, and inserted colours are not scanned again.
        i = end;
    }
    return filled;
}

} // namespace

namespace Theme {

QString styleSheet()
{
    // Reads the literals as Latin-1, so the rule blocks have to stay plain ASCII: a character that
    // takes several bytes in the source would turn into several wrong ones.
    const auto rules = [](const char *text) { return QString::fromLatin1(text); };
    // Has to come first: QPushButton:hover is exactly as specific as QPushButton[role="primary"],
    // and only the later position lets the role rules win.
    QString sheet = rules(baseRules);
    sheet += filledButton(QStringLiteral("QPushButton[role=\"primary\"]"), blue, text, 4);
    sheet += filledButton(QStringLiteral("QPushButton[role=\"choice\"]"), blue, text, 6);
    sheet += filledButton(QStringLiteral("QPushButton[role=\"danger\"]"), error, text, 4);
    sheet += filledButton(QStringLiteral("QPushButton[role=\"success\"]"), success, text, 4);
    sheet += filledButton(QStringLiteral("#authAction"), loginBlue, text, 8);
    // Selected by object name, so its fill holds whatever role the button also has.
    sheet += filledButton(QStringLiteral("#generateButton"), accent, darkText, 8);
    sheet += filledButton(QStringLiteral("#stopButton"), stopRed, text, 4);
    sheet += textButton(QStringLiteral("QPushButton[role=\"text\"]"), accent);
    sheet += textButton(QStringLiteral("#authLink"), blue.lighter(130));
    // Follows the generated buttons because it refines one of them: "choice" gets 8px 16px from
    // filledButton() and 10px 16px here, under the same selector. Placed earlier, the taller
    // padding would be lost.
    sheet += rules(roleRules);
    sheet += rules(dialogRules);
    sheet += rules(authRules);
    sheet += rules(homeRules);
    sheet += rules(codeGenRules);
    sheet += rules(workspaceRules);
    sheet += rules(noticeRules);
    // Runs last, over the joined text, because the generated button rules contain names as well,
    // such as @disabledFill. Rules appended after this call would keep theirs unfilled.
    return fillColours(sheet);
}

} // namespace Theme
