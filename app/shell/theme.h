#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QVariant>

class QApplication;
class QWidget;

// The program's one dark theme: its colours, fonts and icons, and the application's style sheet
// built from the colours. Widgets take their look from that sheet through their object name or a
// property ("role", "textRole", ...); code that paints takes these colours.
namespace Theme {

inline const QColor surface{0x2C, 0x3E, 0x50};    // #2C3E50, dialogs, bars, menus, cards
inline const QColor background{0x1C, 0x25, 0x26}; // #1C2526
inline const QColor accent{0xFF, 0xA0, 0x00};     // #FFA000 (amber)
inline const QColor accentHover{0xFF, 0xB3, 0x00};
inline const QColor accentPressed{0xFF, 0x8F, 0x00};
inline const QColor field{0x34, 0x49, 0x5E}; // #34495E, filled text fields
inline const QColor text{Qt::white};
inline const QColor darkText{Qt::black};               // on amber
inline const QColor secondaryText{255, 255, 255, 179}; // white at 70 %
inline const QColor error{0xF4, 0x43, 0x36};           // #F44336
inline const QColor success{0x4C, 0xAF, 0x50};         // #4CAF50

inline const QColor blue{0x21, 0x96, 0xF3};       // chips, avatar, primary buttons
inline const QColor deepBlue{0x0D, 0x47, 0xA1};   // where the project badge's gradient ends
inline const QColor loginBlue{0x0E, 0x63, 0x9C};  // the login and register buttons
inline const QColor lightRed{0xFF, 0x8A, 0x80};   // error messages on the sign-in cards
inline const QColor paleRed{0xEF, 0x9A, 0x9A};    // the project card's delete icon
inline const QColor busyGrey{0x75, 0x75, 0x75};   // "Update With AI" while an operation runs
inline const QColor emptyImage{0x55, 0x55, 0x55}; // an image without an address
inline const QColor menuLine{0x4A, 0x62, 0x78};   // the user menu's divider
inline const QColor stopRed{0xD3, 0x2F, 0x2F};    // "Stop" over a running operation
inline const QColor liveOutput{0xE0, 0xE0, 0xE0}; // a running operation's last lines
// Around whatever has the keyboard focus, a pixel outside it: the highlight colour.
inline const QColor focusRing{accent};

// Pages and cards of their own colour.
inline const QColor authPage{0x2A, 0x2A, 0x2A};
inline const QColor authCard{0x33, 0x33, 0x33};
inline const QColor homePage{0x0C, 0x0C, 0x0C}; // the home screen and its header
inline const QColor homeLine{0x1E, 0x1E, 0x1E}; // under the home header
inline const QColor projectCard{0x2A, 0x2A, 0x2A};
inline const QColor createCard{0x1E, 0x1E, 0x1E};

// White at lower opacities: text, lines and hover patches on the dark colours.
inline const QColor bodyText{255, 255, 255, 220};     // paragraphs in dialogs
inline const QColor headerText{255, 255, 255, 180};   // list headers, a busy button's text
inline const QColor checkOutline{255, 255, 255, 170}; // an unticked check box
inline const QColor mutedText{255, 255, 255, 160};    // descriptions and notes
inline const QColor faintText{255, 255, 255, 140};    // ages, paths, a broken image
inline const QColor disabledText{255, 255, 255, 97};
inline const QColor toolDisabledText{255, 255, 255, 80}; // the workspace toolbar's labels
inline const QColor scrollHandle{255, 255, 255, 70};
inline const QColor rule{255, 255, 255, 60}; // one-pixel dividers
inline const QColor narrowScrollHandle{255, 255, 255, 45};
inline const QColor outline{255, 255, 255, 40}; // the request card's border
inline const QColor disabledFill{255, 255, 255, 31};
inline const QColor iconHover{255, 255, 255, 30};
inline const QColor toolHover{255, 255, 255, 25};
inline const QColor textHover{255, 255, 255, 20};
inline const QColor gripLine{255, 255, 255, 20};
inline const QColor listFill{255, 255, 255, 15};
inline const QColor rowHover{255, 255, 255, 12};
inline const QColor deleteHover{244, 67, 54, 40}; // the error colour, faint

// Layers that dim what lies under them.
inline const QColor dialogScrim{0, 0, 0, 138};
inline const QColor blockingScrim{0, 0, 0, 179}; // the home screen's SDK check
// The workspace while an operation runs: darker than half, which hardly shows on its near-black.
inline const QColor busyScrim{0, 0, 0, 166};
inline const QColor liveOutputScrim{0, 0, 0, 150}; // under a running operation's last lines
inline const QColor cardShadow{0, 0, 0, 14};       // one of the layers of a card's shadow

// The notice bar of the plain kind: light on the dark surfaces.
inline const QColor noticeBackground{0xE6, 0xE1, 0xE5};
inline const QColor noticeText{0x31, 0x30, 0x33};

// The workspace: a dark, editor-like screen.
namespace Workspace {
inline const QColor background{0x12, 0x12, 0x12}; // behind everything
inline const QColor editor{0x1E, 0x1E, 0x1E};     // the editor and the selected tab
inline const QColor panel{0x25, 0x25, 0x26};      // explorer, side pane, tab bar, prompt
inline const QColor bar{0x2D, 0x2D, 0x2D};        // toolbar and pane headers
inline const QColor barHover{0x33, 0x33, 0x33};
inline const QColor darker{0x18, 0x18, 0x18}; // the active side pane tab
inline const QColor border{0x3C, 0x3C, 0x3C};
inline const QColor selection{0x37, 0x37, 0x3D}; // the selected file row
inline const QColor blue{0x00, 0x7A, 0xCC};      // status bar, tab underline
inline const QColor dimText{0xCC, 0xCC, 0xCC};
} // namespace Workspace

// The code editor's colours, after a dark editor theme.
namespace Code {
inline const QColor background{0x1E, 0x1E, 0x1E};
inline const QColor text{0xD4, 0xD4, 0xD4};
inline const QColor comment{0x6A, 0x99, 0x55};
inline const QColor keyword{0x56, 0x9C, 0xD6};
inline const QColor type{0x4E, 0xC9, 0xB0};
inline const QColor string{0xCE, 0x91, 0x78};
inline const QColor number{0xB5, 0xCE, 0xA8};
inline const QColor preprocessor{0xC5, 0x86, 0xC0};
inline const QColor name{0x9C, 0xDC, 0xFE};
inline const QColor regex{0xD1, 0x69, 0x69};
inline const QColor error{0xF4, 0x47, 0x47};
inline const QColor inactive{0x80, 0x80, 0x80};
inline const QColor lineNumber{0x85, 0x85, 0x85};
inline const QColor selection{0x26, 0x4F, 0x78};
inline const QColor caretLine{0x2A, 0x2D, 0x2E};
inline const QColor caret{0xAE, 0xAF, 0xAD};
} // namespace Code

// The explorer's icons, one colour per kind of file or folder.
namespace FileColor {
inline const QColor folder{0xDC, 0xB6, 0x7A};
inline const QColor source{0x42, 0xA5, 0xF5};    // also the lib folder
inline const QColor plainText{0xB0, 0xBE, 0xC5}; // also any other file
inline const QColor settings{0xEF, 0x53, 0x50};
inline const QColor document{0x90, 0xCA, 0xF9};
inline const QColor data{0xFF, 0xCA, 0x28};
inline const QColor image{0xAB, 0x47, 0xBC};
inline const QColor nativeSource{0x26, 0xA6, 0x9A};
inline const QColor buildScript{0x8D, 0x6E, 0x63};
inline const QColor test{0x66, 0xBB, 0x6A};
inline const QColor android{0x9C, 0xCC, 0x65};
inline const QColor apple{0xE0, 0xE0, 0xE0}; // iOS and macOS
inline const QColor web{0x29, 0xB6, 0xF6};
inline const QColor windows{0x4F, 0xC3, 0xF7};
inline const QColor linuxDesktop{0xFF, 0xB7, 0x4D};
} // namespace FileColor

// Loads the fonts from the assets folder (once) and sets the palette, the default font and the
// style sheet on the application.
void apply(QApplication &app);

// The application's style sheet, its colours filled in from the ones above.
QString styleSheet();

// "#RRGGBB", or "rgba(r,g,b,a)" for a colour that is not opaque, as a style sheet writes it.
QString css(const QColor &color);

// Sets a property that the style sheet selects on and applies the sheet's rules for it again.
void restyle(QWidget *widget, const char *property, const QVariant &value);

// The assets folder (fonts/, icons/): the one set with setAssetsFolder, else "data/assets"
// beside the executable, else "../data/assets" (the tests' executables live one level down).
QString assetsFolder();
void setAssetsFolder(const QString &path);
} // namespace Theme

enum class ThemeFont { Poppins, SourceCodePro, RobotoMono };

// A font of the given family, size in logical pixels and weight; the system's sans-serif or
// monospace font when the family's files are absent.
QFont themeFont(ThemeFont family, int pixelSize, QFont::Weight weight = QFont::Normal);

// A Material icon by its name ("visibility", "add", "delete_outline", ...) in the given colour,
// drawn from the SVG at any size; `style` is "filled", "outlined", "round", "sharp" or
// "two-tone". An empty icon when the file is absent.
QIcon materialIcon(const QString &name, const QColor &color = Qt::white,
                   const QString &style = QStringLiteral("filled"));
