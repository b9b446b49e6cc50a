// The host's and the plugins' pure pieces: argument conversion, DPI arithmetic, the title-bar
// decision, start-up links, the launcher's schemes and the file dialog's filter.
#include "app_links_plugin.h"
#include "arguments.h"
#include "dpi_scaling.h"
#include "file_selector_plugin.h"
#include "title_bar_theme.h"
#include "url_launcher_plugin.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

#include <memory>

#include <gtest/gtest.h>

namespace {

// An unpaired surrogate empties the whole result: the "a" and "b" around a lone 0xD800 are lost
// too, with no replacement character put in. A proper pair joins into one code point, so U+1F600
// comes out as the four bytes f0 9f 98 80.
TEST(ToUtf8, ConvertsValidTextAndEmptiesInvalidText)
{
    struct Case
    {
        const char *name;
        std::u16string text;
        std::string expected;
    } cases[] = {
        {"empty", u"", ""},
        {"ascii", u"--flag=value", "--flag=value"},
        {"two and three bytes", u"gr\u00fcn \u20ac", "gr\xc3\xbcn \xe2\x82\xac"},
        {"surrogate pair", u"\U0001F600", "\xf0\x9f\x98\x80"},
        {"lone high surrogate", std::u16string{u'a', char16_t(0xD800), u'b'}, ""},
        {"lone low surrogate", std::u16string{u'a', char16_t(0xDC00)}, ""},
        {"high surrogate at the end", std::u16string{u'a', u'b', u'c', char16_t(0xDBFF)}, ""},
        {"swapped pair", std::u16string{char16_t(0xDC00), char16_t(0xD800)}, ""},
    };
    for (const Case &c : cases) {
        // Names the table row in a failure message, since every row fails at the same line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(toUtf8(c.text), c.expected);
    }
}

// Text that cannot be converted still takes up its slot, so the arguments after it keep their
// positions.
TEST(ArgumentsForEngine, SkipsTheProgramAndKeepsLengthAndOrder)
{
    EXPECT_TRUE(argumentsForEngine(std::vector<std::u16string>{}).empty());
    EXPECT_TRUE(argumentsForEngine(std::vector<std::u16string>{u"C:\\quelvo_ai_tool.exe"}).empty());
    const std::vector<std::u16string> commandLine{
        u"prog", u"a", std::u16string(1, char16_t(0xD83D)), u"", u"\u00e9"};
    // Five entries give four: the program is dropped, the lone surrogate becomes "" and the
    // argument that was already empty stays "". The two cannot be told apart afterwards.
    EXPECT_EQ(argumentsForEngine(commandLine), (std::vector<std::string>{"a", "", "", "\xc3\xa9"}));

    // From argv bytes: text that is not UTF-8 becomes an empty string in its place.
    char program[] = "prog", plain[] = "plain", invalid[] = "x\xffy", overlong[] = "\xc0\xaf",
         emoji[] = "\xf0\x9f\x98\x80";
    // Laid out as main receives it: the count of 5 leaves out the closing nullptr.
    char *argv[] = {program, plain, invalid, overlong, emoji, nullptr};
    EXPECT_EQ(argumentsForEngine(5, argv),
              (std::vector<std::string>{"plain", "", "", "\xf0\x9f\x98\x80"}));
    // The count sets the limit, not the nullptr: with 1, only the program is seen although more
    // entries follow.
    EXPECT_TRUE(argumentsForEngine(1, argv).empty());
}

TEST(IsValidUtf8, RejectsWhatIsNotText)
{
    EXPECT_TRUE(isValidUtf8(""));
    EXPECT_TRUE(isValidUtf8("\xe2\x82\xac"));
    EXPECT_TRUE(isValidUtf8("\xf4\x8f\xbf\xbf"));  // U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xf4\x90\x80\x80")); // above U+10FFFF
    // These bytes decode to U+D800, which UTF-8 may not carry even though the byte pattern is well
    // formed.
    EXPECT_FALSE(isValidUtf8("\xed\xa0\x80"));     // a surrogate
    // Three bytes spelling U+002F, the slash, which must be written as the single byte 2f.
    EXPECT_FALSE(isValidUtf8("\xe0\x80\xaf"));     // overlong
    EXPECT_FALSE(isValidUtf8("\xe2\x82"));         // cut short
    EXPECT_FALSE(isValidUtf8("\x80"));             // a lone continuation byte
}

TEST(DpiScaling, ScalesLogicalPixelsAndTruncates)
{
    struct Case
    {
        unsigned dpi;
        QRect expected;
    } cases[] = {
        {96, QRect(10, 10, 1280, 720)},
        {144, QRect(15, 15, 1920, 1080)},
        {120, QRect(12, 12, 1600, 900)}, // 12.5 -> 12
        {72, QRect(7, 7, 960, 540)},     // 7.5 -> 7
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(scaleForDpi(QRect(10, 10, 1280, 720), c.dpi), c.expected);
    }
    EXPECT_DOUBLE_EQ(dpiScale(192), 2.0);
}

// Only 0 means dark; 2 shows that any other number read is not taken as dark. A missing value
// stays missing instead of turning into false.
TEST(TitleBarTheme, DarkExactlyWhenAppsUseTheDarkTheme)
{
    EXPECT_EQ(useDarkTitleBar(0u), std::optional<bool>(true));
    EXPECT_EQ(useDarkTitleBar(1u), std::optional<bool>(false));
    EXPECT_EQ(useDarkTitleBar(2u), std::optional<bool>(false));
    EXPECT_EQ(useDarkTitleBar(std::nullopt),
              std::nullopt); // unreadable: the system's default stays
}

TEST(AppLinks, TheInitialLinkIsTheFirstArgumentWithAScheme)
{
    // Arguments without a scheme are passed over, and of two links the earlier one wins.
    EXPECT_EQ(initialLinkFromArguments({"prog", "--flag", "quelvo://cb?code=1", "https://x.y/"}),
              std::optional<QString>("quelvo://cb?code=1"));
    // A drive letter followed by "://" looks like a one-letter scheme and must not count as a
    // link.
    EXPECT_EQ(initialLinkFromArguments({"prog", "C://Users/file.txt"}), std::nullopt);
    EXPECT_EQ(initialLinkFromArguments({"prog", "file:///etc/passwd"}), std::nullopt);
    EXPECT_EQ(initialLinkFromArguments({"prog", "://nothing"}), std::nullopt);
    // The first entry is the program itself, so it is skipped even when it has the form of a link.
    EXPECT_EQ(initialLinkFromArguments({"quelvo://the-program-path-itself"}), std::nullopt);
}

TEST(UrlLauncher, OpensOnlyWebAndMailAddresses)
{
    struct Case
    {
        const char *url;
        bool launchable;
    } cases[] = {
        {"https://docs.flutter.dev/get-started/install/windows", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x", true},
        {"mailto:someone@example.com", true},
        {"", false},
        {"https://", false},
        {"file:///bin/sh", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"/usr/bin/xterm", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(isLaunchableUrl(QUrl(QString::fromLatin1(c.url), QUrl::StrictMode)),
                  c.launchable);
    }
}

// An empty list means all files. Extensions are accepted with or without the leading dot, so "png"
// and ".jpg" both end up as "*." patterns.
TEST(FileSelector, FilterListsPlainExtensionsOnly)
{
    EXPECT_EQ(fileDialogFilter({}, {}), QStringLiteral("All files (*)"));
    EXPECT_EQ(fileDialogFilter({}, {"png", ".jpg"}), QStringLiteral("Files (*.png *.jpg)"));
    // A pattern character would widen the filter; such entries are dropped.
    EXPECT_EQ(fileDialogFilter({}, {"*", "png)", "jks"}), QStringLiteral("Files (*.jks)"));
    // A description of its own is shown as given; the patterns follow for the matching.
    EXPECT_EQ(fileDialogFilter(QStringLiteral("Images (*.bmp,*.gif)"), {"bmp", "gif"}),
              QStringLiteral("Images (*.bmp,*.gif) (*.bmp *.gif)"));
}

TEST(FileSelector, TheDialogShowsTheGivenDescriptionAndMatchesItsPatterns)
{
    // Declared before the dialogs so that it is destroyed after them; its destructor removes the
    // folder and the files in it.
    QTemporaryDir folder;
    for (const char *name : {"a.png", "b.jpg", "c.webp", "d.txt"}) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QVariantMap options{
        {QStringLiteral("title"), QStringLiteral("Select an image")},
        {QStringLiteral("filterDescription"),
         QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)")},
        {QStringLiteral("extensions"), QStringList{"bmp", "gif", "jpeg", "jpg", "png"}},
        {QStringLiteral("multiple"), true}};
    std::unique_ptr<QFileDialog> dialog(openFilesDialog(nullptr, options));
    // The unique_ptr owns the dialog, so closing must not delete it as well.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // The checks below look up child widgets, which exist only in Qt's own dialog, so this has to
    // be set before show().
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setDirectory(folder.path());
    dialog->show();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Select an image"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    // The name Qt gives the filter box inside its own dialog; a null result would mean that the
    // lookup no longer matches Qt's layout.
    auto *filters = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    ASSERT_NE(filters, nullptr);
    // The appended "(*.bmp *.gif ...)" group is hidden from the user here, while the model below
    // still filters by it.
    EXPECT_EQ(filters->currentText(), QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)"));
    // Only the listed kinds are offered.
    auto *model = dialog->findChild<QFileSystemModel *>();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->nameFilters(), (QStringList{"*.bmp", "*.gif", "*.jpeg", "*.jpg", "*.png"}));

    // Without a description: the plain "Files" filter, one file.
    std::unique_ptr<QFileDialog> plain(
        openFilesDialog(nullptr, {{QStringLiteral("extensions"), QStringList{"jks"}},
                                  {QStringLiteral("multiple"), false}}));
    plain->setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(plain->nameFilters(), QStringList{QStringLiteral("Files (*.jks)")});
    // With the details hidden the box would read just "Files"; without a description the patterns
    // have to stay visible.
    EXPECT_FALSE(plain->testOption(QFileDialog::HideNameFilterDetails));
    EXPECT_EQ(plain->fileMode(), QFileDialog::ExistingFile);
}

} // namespace
