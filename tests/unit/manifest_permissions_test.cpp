#include "tools/manifest_permissions.h"

#include <gtest/gtest.h>

using namespace ManifestPermissions;

namespace {

const QString kOpening =
    QStringLiteral("<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\">");

QString element(const char *permission)
{
    return QStringLiteral("\n    <uses-permission android:name=\"") +
           QString::fromUtf8(permission) + QStringLiteral("\" />");
}

TEST(ManifestPermissions, InsertsInReverseOrderAfterTheOpeningTag)
{
    struct Case
    {
        const char *name;
        QString manifest;
        QStringList permissions;
        std::optional<QString> expected; // none: a permission has nowhere to go
    };
    const QString body = QStringLiteral(
        "\n    <application android:label=\"a\">\n    </application>\n</manifest>\n");
    const Case cases[] = {
        {"two new ones: the later one first",
         kOpening + body,
         {QStringLiteral("android.permission.INTERNET"),
          QStringLiteral("android.permission.CAMERA")},
         kOpening + element("android.permission.CAMERA") + element("android.permission.INTERNET") +
             body},
        {"a longer name that begins with it counts as present",
         kOpening + element("android.permission.BLUETOOTH_CONNECT") + body,
         {QStringLiteral("android.permission.BLUETOOTH")},
         kOpening + element("android.permission.BLUETOOTH_CONNECT") + body},
        {"present ones are skipped, others still added",
         kOpening + element("android.permission.INTERNET") + body,
         {QStringLiteral("android.permission.INTERNET"), QStringLiteral("android.permission.NFC")},
         kOpening + element("android.permission.NFC") + element("android.permission.INTERNET") +
             body},
        {"no manifest tag: refused",
         QStringLiteral("<application/>"),
         {QStringLiteral("android.permission.NFC")},
         std::nullopt},
        {"no closing angle after the tag: refused",
         QStringLiteral("<?xml version=\"1.0\"?>\n<manifest xmlns:android=\"x\""),
         {QStringLiteral("android.permission.NFC")},
         std::nullopt},
        {"no manifest tag but only present ones asked: unchanged",
         QStringLiteral("<application/> android.permission.NFC"),
         {QStringLiteral("android.permission.NFC")},
         QStringLiteral("<application/> android.permission.NFC")},
        {"one present, one with nowhere to go: refused",
         QStringLiteral("<application/> android.permission.NFC"),
         {QStringLiteral("android.permission.NFC"), QStringLiteral("android.permission.CAMERA")},
         std::nullopt},
        {"prolog and multi-line opening tag",
         QStringLiteral("<?xml version=\"1.0\"?>\n<manifest\n  xmlns:android=\"x\"\n  "
                        "package=\"a\">\n</manifest>"),
         {QStringLiteral("android.permission.NFC")},
         QStringLiteral(
             "<?xml version=\"1.0\"?>\n<manifest\n  xmlns:android=\"x\"\n  package=\"a\">") +
             element("android.permission.NFC") + QStringLiteral("\n</manifest>")},
        {"special characters escaped, and not added twice",
         kOpening + body,
         {QStringLiteral("a\"b<c>&d"), QStringLiteral("a\"b<c>&d")},
         kOpening + element("a&quot;b&lt;c&gt;&amp;d") + body},
        {"nothing asked", kOpening, {}, kOpening},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> once = addPermissions(c.manifest, c.permissions);
        ASSERT_EQ(once.has_value(), c.expected.has_value());
        if (!once)
            continue;
        EXPECT_EQ(once->toStdString(), c.expected->toStdString());
        EXPECT_EQ(addPermissions(*once, c.permissions).value_or(QString()).toStdString(),
                  once->toStdString());
    }
}

TEST(ManifestPermissions, InsertionPoint)
{
    EXPECT_EQ(insertionPoint(QStringLiteral("<manifest>")), 10);
    EXPECT_EQ(insertionPoint(QStringLiteral("x>y<manifest a=\"b\">z")), 19);
    EXPECT_EQ(insertionPoint(QStringLiteral("manifest>")), std::nullopt);
    EXPECT_EQ(insertionPoint(QString()), std::nullopt);
}

} // namespace
