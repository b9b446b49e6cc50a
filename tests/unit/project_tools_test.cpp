// The one list of project tools: every kind of values has its entry, and each entry's words give
// values of its own kind, so what the command line parses runs as that tool and no other.
#include "tools/project_tools.h"

#include <QDir>
#include <QSet>

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>

namespace {

// A type of its own, so that a refusal can be caught apart from the other exceptions a parse may
// throw. The message passes through UTF-8 and is turned back into a QString by refusal().
struct Refused : std::runtime_error
{
    explicit Refused(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Reads words as the command line does; refusals become exceptions the test can read.
class ScriptedArguments : public ToolArguments
{
public:
    ScriptedArguments(QStringList words, QString stdinLine)
        : m_words(std::move(words)), m_stdin(std::move(stdinLine))
    {
    }

    // Takes the first word still left, whatever it looks like. A parser therefore has to take its
    // options first: with --color, #2196f3 and logo.png, this returns logo.png only after option()
    // has removed the other two.
    QString word(const QString &what) override
    {
        if (m_words.isEmpty())
            refuse(QStringLiteral("missing ") + what);
        return m_words.takeFirst();
    }
    // Takes all the remaining words and needs at least one. The list is left empty, so a later
    // expectEnd() passes.
    QStringList words(const QString &what) override
    {
        if (m_words.isEmpty())
            refuse(QStringLiteral("missing ") + what);
        return std::exchange(m_words, {});
    }
    // Finds the name at any position and removes it together with its value, which lets options
    // come in any order. An absent option gives an empty optional, while one that is the last word
    // left is refused. From --build, 7, --set, 2.1.0, asking for --set returns 2.1.0 and leaves
    // --build and 7.
    std::optional<QString> option(const QString &name) override
    {
        const qsizetype at = m_words.indexOf(name);
        if (at < 0)
            return std::nullopt;
        // Keeps the read of the next word inside the list.
        if (at + 1 >= m_words.size())
            refuse(name + QStringLiteral(" needs a value"));
        QString value = m_words.at(at + 1);
        m_words.remove(at, 2);
        return value;
    }
    // The dereference at the end relies on refuse() never returning.
    QString requiredOption(const QString &name) override
    {
        auto value = option(name);
        if (!value)
            refuse(QStringLiteral("missing ") + name);
        return *value;
    }
    // Removes every repeat of the flag too, so a flag given twice is not left over for
    // expectEnd().
    bool flag(const QString &name) override { return m_words.removeAll(name) > 0; }
    // Meant to come last, when the other calls have removed what they understood. Whatever is left
    // is unexpected, and the first such word is named: a package call with a.b and c.d reports
    // c.d.
    void expectEnd() override
    {
        if (!m_words.isEmpty())
            refuse(QStringLiteral("unexpected argument: ") + m_words.first());
    }
    // Handed over exactly as given, so any trimming seen in a result was done by the tool's own
    // parser.
    QString secretLine() override { return m_stdin; }
    // Has to throw, because the readers above go on after calling it as if their check had passed.
    [[noreturn]] void refuse(const QString &message) override { throw Refused(message); }

private:
    // The words not yet taken. The readers shrink this list as they go, so the result depends on
    // the order in which a parser calls them.
    QStringList m_words;
    QString m_stdin;
};

// Runs the parser of the named tool over a fresh set of words. An empty result is not a refusal:
// it is what the version tool gives when called with no words.
std::optional<ProjectToolValues> parse(const QString &tool, const QStringList &words,
                                       const QString &stdinLine = {})
{
    const ProjectTool *entry = ProjectTools::named(tool);
    // An unknown tool is a mistake in the test itself, so it throws a type that refusal() does not
    // catch.
    if (!entry)
        throw std::logic_error("no tool " + tool.toStdString());
    ScriptedArguments arguments(words, stdinLine);
    return entry->parse(arguments);
}

// Returns the message of the refusal, or a null string if the words were accepted. The expected
// messages are not empty, so accepted words fail the comparison.
QString refusal(const QString &tool, const QStringList &words)
{
    try {
        parse(tool, words);
    } catch (const Refused &refused) {
        return QString::fromStdString(refused.what());
    }
    return {};
}

// Runs the lambda once for each index by folding over the comma operator. Every alternative of the
// variant has to be default constructible for this to compile.
template <std::size_t... index>
void expectEveryAlternativeHasItsEntry(std::index_sequence<index...>)
{
    (
        [] {
            // Picks the alternative by position, so the index that the entry must report is known
            // without naming the type.
            const ProjectToolValues values{std::in_place_index<index>};
            EXPECT_EQ(ProjectTools::of(values).valuesIndex, index);
        }(),
        ...);
}

} // namespace

// Together these checks make the list and the variant match one to one: each alternative finds an
// entry, the two sizes are equal, and no two entries share an index.
TEST(ProjectToolsTest, EveryKindOfValuesHasOneEntryWithItsOwnNameAndLabel)
{
    expectEveryAlternativeHasItsEntry(
        std::make_index_sequence<std::variant_size_v<ProjectToolValues>>());
    EXPECT_EQ(ProjectTools::all().size(), std::variant_size_v<ProjectToolValues>);
    QSet<QString> names;
    QSet<QString> labels;
    QSet<std::size_t> kinds;
    for (const ProjectTool &tool : ProjectTools::all()) {
        names.insert(tool.cliName);
        labels.insert(tool.label);
        kinds.insert(tool.valuesIndex);
        // Compares addresses, so named() must return the entry inside the list and not a copy of
        // it.
        EXPECT_EQ(ProjectTools::named(tool.cliName), &tool);
    }
    // A set drops duplicates, so a size equal to that of the list means that no two entries share
    // a name, and likewise for the labels and kinds below.
    EXPECT_EQ(names.size(), qsizetype(ProjectTools::all().size()));
    EXPECT_EQ(labels.size(), qsizetype(ProjectTools::all().size()));
    EXPECT_EQ(kinds.size(), qsizetype(ProjectTools::all().size()));
    EXPECT_EQ(ProjectTools::named(QStringLiteral("unknown")), nullptr);
}

TEST(ProjectToolsTest, EachToolsWordsGiveItsOwnValues)
{
    // File words that are relative are expected to come back joined to the current folder, so
    // a.png becomes this path plus /a.png, while an absolute path stays as it is.
    const QString here = QDir::currentPath();
#ifdef Q_OS_WIN
    const QString absolute = QStringLiteral("C:/abs/b.mp4"); // "/abs" is on the current drive there
#else
    const QString absolute = QStringLiteral("/abs/b.mp4");
#endif
    struct Case
    {
        QString tool;
        QStringList words;
        QString stdinLine;
        ProjectToolValues expected;
    };
    // The rows also fix which values are trimmed. The alias, the version, the build number, the
    // package name and the manual permission lose their outer spaces, while the password and the
    // app name keep theirs.
    const Case cases[] = {
        {"signing",
         {"--alias", "  upload "},
         " pass word ",
         KeystoreValues{"upload", " pass word "}},
        {"signing",
         {"--replace-signing", "--alias", "upload"},
         "secret12",
         KeystoreValues{"upload", "secret12", true}},
        {"version", {"--build", " 7 ", "--set", " 2.1.0"}, {}, VersionValues{"2.1.0", "7"}},
        {"app-name", {" Shop App"}, {}, AppNameValues{" Shop App"}},
        {"package", {" org.sample.my_app "}, {}, PackageNameValues{"org.sample.my_app"}},
        {"permissions",
         {"android.permission.INTERNET", "android.permission.CAMERA"},
         {},
         PermissionsValues{{"android.permission.INTERNET", "android.permission.CAMERA"}}},
        {"manual-permission",
         {" android.permission.X\t"},
         {},
         ManualPermissionValues{"android.permission.X"}},
        {"assets", {"a.png", absolute}, {}, AssetsValues{{here + "/a.png", absolute}}},
        {"icon", {"logo.png"}, {}, AppIconValues{here + "/logo.png"}},
        {"splash",
         {"--color", "#2196f3", "logo.png"},
         {},
         SplashScreenValues{here + "/logo.png", "#2196f3"}},
    };
    // A set, since a tool may have several rows, as signing does, and should still count once.
    QSet<QString> covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool.toStdString());
        covered.insert(c.tool);
        const auto values = parse(c.tool, c.words, c.stdinLine);
        ASSERT_TRUE(values.has_value());
        // The values run as the tool that parsed them.
        EXPECT_EQ(&ProjectTools::of(*values), ProjectTools::named(c.tool));
        // Has to stop the test on a mismatch, because std::get below would throw if the expected
        // values were of another kind.
        ASSERT_EQ(values->index(), c.expected.index());
        // Compares field by field according to the type. The last branch takes every type not
        // named above it, which is the splash screen's, so a new kind of values needs a branch of
        // its own before it.
        std::visit(
            [&](const auto &got) {
                using Values = std::decay_t<decltype(got)>;
                const Values &want = std::get<Values>(c.expected);
                if constexpr (std::is_same_v<Values, KeystoreValues>) {
                    EXPECT_EQ(got.alias, want.alias);
                    EXPECT_EQ(got.password, want.password);
                    EXPECT_EQ(got.replaceSigning, want.replaceSigning);
                } else if constexpr (std::is_same_v<Values, VersionValues>) {
                    EXPECT_EQ(got.version, want.version);
                    EXPECT_EQ(got.buildNumber, want.buildNumber);
                } else if constexpr (std::is_same_v<Values, AppNameValues>) {
                    EXPECT_EQ(got.name, want.name);
                } else if constexpr (std::is_same_v<Values, PackageNameValues>) {
                    EXPECT_EQ(got.packageName, want.packageName);
                } else if constexpr (std::is_same_v<Values, PermissionsValues>) {
                    EXPECT_EQ(got.permissions, want.permissions);
                } else if constexpr (std::is_same_v<Values, ManualPermissionValues>) {
                    EXPECT_EQ(got.permission, want.permission);
                } else if constexpr (std::is_same_v<Values, AssetsValues>) {
                    EXPECT_EQ(got.files, want.files);
                } else if constexpr (std::is_same_v<Values, AppIconValues>) {
                    EXPECT_EQ(got.image, want.image);
                } else {
                    EXPECT_EQ(got.image, want.image);
                    EXPECT_EQ(got.colour, want.colour);
                }
            },
            *values);
    }
    // A tool added to the list without a case here fails.
    EXPECT_EQ(covered.size(), qsizetype(ProjectTools::all().size()));
}

// A refused command line has to give its exact message. For version, one option without the other
// is refused, but neither of them is valid and gives no values.
TEST(ProjectToolsTest, WrongWordsAreRefusedAndTheVersionAloneAsksForTheCurrentOne)
{
    const struct
    {
        QString tool;
        QStringList words;
        QString message;
    } cases[] = {
        {"signing", {}, "missing --alias"},
        {"signing", {"--alias", "a", "extra"}, "unexpected argument: extra"},
        {"version", {"--set", "2.0.0"}, "--set and --build go together"},
        {"version", {"--build", "3"}, "--set and --build go together"},
        {"version", {"extra"}, "unexpected argument: extra"},
        {"app-name", {}, "missing TEXT"},
        {"package", {"a.b", "c.d"}, "unexpected argument: c.d"},
        {"permissions", {}, "missing permission"},
        {"manual-permission", {}, "missing permission"},
        {"assets", {}, "missing FILE"},
        {"icon", {}, "missing FILE"},
        {"splash", {"logo.png"}, "missing --color"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.tool + u' ' + c.words.join(u' ')).toStdString());
        EXPECT_EQ(refusal(c.tool, c.words), c.message);
    }
    EXPECT_FALSE(parse(QStringLiteral("version"), {}).has_value());
    // The entry has to offer a way to get the current version, since the empty result just above
    // leaves nothing to run.
    EXPECT_NE(ProjectTools::named(QStringLiteral("version"))->current, nullptr);
}

namespace {

// The dialog and the command line ask the same question before anything runs.
TEST(ProjectToolsTest, AManualPermissionIsAPermissionName)
{
    // Accepted names may belong to Android or to another package, and may hold digits and
    // underscores in the last part. The refused ones are empty, have too few parts, hold a space,
    // quotes or angle brackets, have an empty part between two dots, or write one of Android's own
    // names in small letters.
    const struct
    {
        const char *permission;
        const char *problem; // the start of the reason; null for a name that is accepted
    } cases[] = {
        {"android.permission.CAMERA", nullptr},
        {"com.google.android.c2dm.permission.RECEIVE", nullptr},
        {"com.example.vendor.permission.SYNC_2", nullptr},
        {"", "Enter a permission name (a permission name looks like android.permission.CAMERA"},
        {"camera", "Not a permission name: camera (a permission name looks like"},
        {"android.permission", "Not a permission name: android.permission ("},
        {"android.permission.CAMERA FLASH", "Not a permission name: "},
        {"android..permission.X", "Not a permission name: "},
        {"com.example.\"x\"<y>", "Not a permission name: "},
        {"android.permission.camera",
         "Android's own permissions are written in capitals: android.permission.CAMERA"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.permission);
        // The values are built directly and not parsed from words, so no trimming comes before the
        // check.
        const std::optional<QString> problem =
            ProjectTools::problemWith(ManualPermissionValues{QString::fromUtf8(c.permission)});
        if (!c.problem) {
            // The text after the arrows is evaluated only when the expectation fails, and then the
            // optional holds a reason, so the dereference is valid.
            EXPECT_FALSE(problem) << problem->toStdString();
            continue;
        }
        ASSERT_TRUE(problem);
        // Only the start is compared. Where a row includes the refused name, as in "Not a
        // permission name: camera (", the reason must quote it as well.
        EXPECT_TRUE(problem->startsWith(QString::fromUtf8(c.problem))) << problem->toStdString();
    }
}

} // namespace
