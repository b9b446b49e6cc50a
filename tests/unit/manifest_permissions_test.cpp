/*
 * Checks how missing permissions are written into the text of an Android manifest. Each row of one
 * table gives a manifest, the names asked for and the exact text expected, or no text where the
 * manifest is refused. The result of the first call is then fed back in: a second call must change
 * nothing, and held must report the names asked for. The expected texts are joined from small
 * pieces that each begin with their own line break, so the opening tag and the added lines end
 * without one.
 */
#include "tools/manifest_permissions.h"

#include <gtest/gtest.h>

using namespace ManifestPermissions;

namespace {

// Ends right after the tag with no line break, which the piece that follows has to bring.
const QString kOpening =
    QStringLiteral("<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\">");

// Builds one expected declaration with the line break in front, so that calls can be chained
// between the opening tag and the body. The permission goes in as given, without escaping, so the
// row with special characters passes the escaped form here and the raw form in its list of names.
QString line(const char *indent, const char *permission)
{
    return u'\n' + QString::fromUtf8(indent) + QStringLiteral("<uses-permission android:name=\"") +
           QString::fromUtf8(permission) + QStringLiteral("\" />");
}

// Compares whole texts, so a changed space, line end or position anywhere in the manifest fails
// the row.
TEST(ManifestPermissions, AddsInTheGivenOrderWithTheFilesIndentationAfterItsOwn)
{
    struct Case
    {
        const char *name;
        QString manifest;
        QStringList permissions;
        std::optional<QString> expected; // none: the manifest cannot be read
    };
    // The two spaces before the application element are the only indentation in this body, and the
    // rows that use it expect the added lines to have two as well.
    const QString body2 =
        QStringLiteral("\n  <application android:label=\"a\">\n  </application>\n</manifest>\n");
    // The same body with four spaces, so that a fixed indentation could not satisfy both.
    const QString body4 = QStringLiteral(
        "\n    <application android:label=\"a\">\n    </application>\n</manifest>\n");
    const QString internet = QStringLiteral("android.permission.INTERNET");
    const QString camera = QStringLiteral("android.permission.CAMERA");
    // Where no permission is declared, the new line goes directly after the opening tag, even
    // ahead of a comment. The CRLF row spells out its expected line, since the helper writes a
    // bare line feed. In the row without a child element there is no indentation to follow, and
    // four spaces are expected.
    const Case cases[] = {
        {"two new ones in a 2-space file: in the given order",
         kOpening + body2,
         {internet, camera},
         kOpening + line("  ", "android.permission.INTERNET") +
             line("  ", "android.permission.CAMERA") + body2},
        {"after the file's own permissions, which keep their place",
         kOpening + line("    ", "android.permission.NFC") + body4,
         {camera},
         kOpening + line("    ", "android.permission.NFC") +
             line("    ", "android.permission.CAMERA") + body4},
        {"a longer name that begins with it is another permission",
         kOpening + line("  ", "android.permission.BLUETOOTH_CONNECT") + body2,
         {QStringLiteral("android.permission.BLUETOOTH")},
         kOpening + line("  ", "android.permission.BLUETOOTH_CONNECT") +
             line("  ", "android.permission.BLUETOOTH") + body2},
        {"a commented-out permission is not declared",
         kOpening + QStringLiteral("\n  <!-- <uses-permission android:name=\"") + camera +
             QStringLiteral("\"/> -->") + body2,
         {camera},
         kOpening + line("  ", "android.permission.CAMERA") +
             QStringLiteral("\n  <!-- <uses-permission android:name=\"") + camera +
             QStringLiteral("\"/> -->") + body2},
        {"declared ones and repeats are skipped",
         kOpening + line("  ", "android.permission.INTERNET") + body2,
         {internet, QStringLiteral("android.permission.NFC"),
          QStringLiteral("android.permission.NFC")},
         kOpening + line("  ", "android.permission.INTERNET") +
             line("  ", "android.permission.NFC") + body2},
        {"a tab-indented file with CRLF line ends",
         kOpening + QStringLiteral("\r\n\t<application/>\r\n</manifest>\r\n"),
         {camera},
         kOpening + QStringLiteral("\r\n\t<uses-permission android:name=\"") + camera +
             QStringLiteral("\" />\r\n\t<application/>\r\n</manifest>\r\n")},
        {"prolog and multi-line opening tag, no child: four spaces",
         QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manifest\n  "
                        "xmlns:android=\"http://schemas.android.com/apk/res/android\"\n  "
                        "package=\"a\">\n</manifest>"),
         {QStringLiteral("android.permission.NFC")},
         QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<manifest\n  "
                        "xmlns:android=\"http://schemas.android.com/apk/res/android\"\n  "
                        "package=\"a\">") +
             line("    ", "android.permission.NFC") + QStringLiteral("\n</manifest>")},
        {"special characters escaped",
         kOpening + body2,
         {QStringLiteral("a\"b<c>&d")},
         kOpening + line("  ", "a&quot;b&lt;c&gt;&amp;d") + body2},
        {"no manifest element: refused", QStringLiteral("<application/>"), {camera}, std::nullopt},
        {"not XML: refused",
         kOpening + QStringLiteral("\n  <application>\n</manifest>"),
         {camera},
         std::nullopt},
        {"nothing asked", kOpening + body2, {}, kOpening + body2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString problem;
        const std::optional<QString> once = addPermissions(c.manifest, c.permissions, &problem);
        // Refusal must agree on both sides before either optional is dereferenced below.
        ASSERT_EQ(once.has_value(), c.expected.has_value());
        // A refused manifest has to give a reason that names the file. There is no text to feed
        // back in, so the remaining checks are skipped.
        if (!once) {
            EXPECT_TRUE(problem.startsWith(QLatin1String("AndroidManifest.xml ")))
                << problem.toStdString();
            continue;
        }
        EXPECT_EQ(once->toStdString(), c.expected->toStdString());
        // The second run gets the output of the first, where every asked name is now declared. A
        // refusal would turn into an empty string here and fail the comparison. The problem
        // pointer is left out, as it is optional.
        EXPECT_EQ(addPermissions(*once, c.permissions).value_or(QString()).toStdString(),
                  once->toStdString());
        // The names come back as they were asked for, in the same order and with repeats:
        // INTERNET, NFC, NFC gives all three. For the escaped name, this means that it is compared
        // in its raw form.
        EXPECT_EQ(held(*once, c.permissions), c.permissions);
    }
}

} // namespace
