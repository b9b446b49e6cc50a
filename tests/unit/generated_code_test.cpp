/*
 * Checks the JSON form of a generated-code record in both directions. Records are built member by
 * member in declaration order, written with toJsonText and compared with a literal, with the
 * compact form of toJson, or with what fromJson makes of the parsed text. The last test feeds
 * fromJson well-formed JSON of the wrong shape and expects no value back.
 */
#include "ai/generated_code.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneratedCode, JsonFormIsCompactWithOnlyPresentMembersInOrder)
{
    struct Case
    {
        const char *title;
        GeneratedCode record;
        const char *json;
    };
    // An absent list and an empty one are different records: std::nullopt leaves "Dependencies"
    // out of the text, while an empty QStringList writes "Dependencies":[].
    const Case cases[] = {
        {"current code: no dependency list, no status",
         GeneratedCode{{{QStringLiteral("main.dart"), QStringLiteral("void main() {}\n")}},
                       std::nullopt,
                       QStringLiteral("Current project code"),
                       std::nullopt},
         R"({"Code":[{"filename":"main.dart","code":"void main() {}\n"}],"Instruction":"Current project code"})"},
        {"parsed: empty dependency list",
         GeneratedCode{
             {}, QStringList(), QStringLiteral("Parsed from single API response"), std::nullopt},
         R"({"Code":[],"Dependencies":[],"Instruction":"Parsed from single API response"})"},
        {"merged: everything",
         GeneratedCode{{{QStringLiteral("a.dart"), QStringLiteral("a")},
                        {QStringLiteral("b.dart"), QStringLiteral("b")}},
                       QStringList{QStringLiteral("http"), QStringLiteral("provider")},
                       QStringLiteral("x"),
                       QStringLiteral("success")},
         R"({"Code":[{"filename":"a.dart","code":"a"},{"filename":"b.dart","code":"b"}],"Dependencies":["http","provider"],"Instruction":"x","status":"success"})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(c.record.toJsonText(), QString::fromUtf8(c.json));
        // The text and the object form must agree byte for byte, so a change to member order or
        // escaping in one has to be made in the other as well.
        EXPECT_EQ(c.record.toJsonText().toUtf8(), compactJson(c.record.toJson()));
    }
}

TEST(GeneratedCode, StringsAreEscapedOnlyWhereJsonRequires)
{
    // 0x1f is the last control character that must be escaped. The slash, 0x7f, U+2028 and the
    // characters beyond ASCII have to come out unchanged.
    const QString code = QStringLiteral("\"\\/\n\r\t\b\f") + QChar(0x01) + QChar(0x1f) +
                         QChar(0x7f) + QStringLiteral("é€") + QString::fromUtf8("😀") +
                         QChar(0x2028);
    const GeneratedCode record{
        {{QStringLiteral("a.dart"), code}}, std::nullopt, QString(), std::nullopt};
    const QString expected =
        QStringLiteral(R"({"Code":[{"filename":"a.dart","code":"\"\\/\n\r\t\b\f\u0001\u001f)") +
        QChar(0x7f) + QStringLiteral("é€") + QString::fromUtf8("😀") + QChar(0x2028) +
        QStringLiteral(R"("}],"Instruction":""})");
    EXPECT_EQ(record.toJsonText(), expected);
    EXPECT_EQ(record.toJsonText().toUtf8(), compactJson(record.toJson()));
}

TEST(GeneratedCode, JsonFormReadsBackEqual)
{
    // The second record has neither dependencies nor a status, so reading back must give
    // std::nullopt for them and not an empty list or string.
    const GeneratedCode records[] = {
        {{{QStringLiteral("a.dart"), QStringLiteral("x\n\"y\"\\")}},
         QStringList{QStringLiteral("http")},
         QStringLiteral("i"),
         QStringLiteral("success")},
        {{}, std::nullopt, QStringLiteral("Current project code"), std::nullopt},
    };
    for (const GeneratedCode &record : records) {
        const auto json = parseJson(record.toJsonText().toUtf8());
        ASSERT_TRUE(json.has_value());
        EXPECT_EQ(GeneratedCode::fromJson(*json), std::optional<GeneratedCode>(record));
    }
}

TEST(GeneratedCode, FromJsonRefusesOtherShapes)
{
    // Each text parses, so the refusal comes from fromJson itself. A status of null is refused
    // too: it does not count as an absent one.
    const char *texts[] = {
        R"([])",
        R"({"Instruction":"x"})",
        R"({"Code":{},"Instruction":"x"})",
        R"({"Code":[{"filename":"a"}],"Instruction":"x"})",
        R"({"Code":[],"Dependencies":[1],"Instruction":"x"})",
        R"({"Code":[]})",
        R"({"Code":[],"Instruction":"x","status":null})",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        const auto json = parseJson(QByteArray(text));
        ASSERT_TRUE(json.has_value());
        EXPECT_FALSE(GeneratedCode::fromJson(*json).has_value());
    }
}

} // namespace
