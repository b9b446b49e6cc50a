#include "ui_harness.h"

#include "support/recording_server.h"

#include "core/files.h"
#include "screens/code_gen_screen.h"
#include "screens/home_screen.h"
#include "screens/template_card.h"
#include "screens/update_placeholder_screen.h"

#include <QFileInfo>
#include <QPlainTextEdit>

namespace {

const QString project = QStringLiteral("weather_app");

// What the fake generative endpoint answers: one file in the model's layout.
CannedResponse modelAnswer(const QString &code)
{
    const QString text =
        QStringLiteral("// File: main.dart\n") + code + QStringLiteral("\n// Dependencies: []");
    return CannedResponse::json(
        200, Json{{"candidates",
                   Json::array({Json{
                       {"content",
                        Json{{"parts", Json::array({Json{{"text", text.toStdString()}}})}}}}})},
                  {"usageMetadata", Json{{"promptTokenCount", 10},
                                         {"candidatesTokenCount", 20},
                                         {"totalTokenCount", 30}}}});
}

class CodeGenScreenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        userId = ui.signedInUser();
        await(ProjectStore::createProject(project));
        // The generative API's address comes from the configuration table.
        ui.setImportant(QStringLiteral("apiUrl"),
                        model.baseUrl() +
                            QStringLiteral("/v1beta/models/gemini:generateContent?key=test"));
    }

    // Home below, the code generation screen on top, its opening reads done.
    CodeGenScreen *openCodeGen()
    {
        ui.open(new QWidget);
        ui.navigator()->pushNamed(QStringLiteral("/code-gen"), project);
        auto *screen = ui.top<CodeGenScreen>();
        EXPECT_NE(screen, nullptr);
        UI_EXPECT_EVENTUALLY(!screen->templatesLoading() && screen->credits() > 0 &&
                             screen->greeting() != QStringLiteral("Hey there, "));
        return screen;
    }

    qint64 storedCredits() const
    {
        const TestHttpReply reply =
            ui.backend.get(QStringLiteral("/rest/v1/profiles?select=credits&id=eq.") + userId,
                           ui.backend.serviceKey());
        return reply.json()[0]["credits"].get<qint64>();
    }

    UiHarness ui;
    FakeSdk sdk;
    RecordingServer model;
    QString userId;
};

} // namespace

TEST_F(CodeGenScreenTest, OpensBoundToTheProjectWithGreetingCreditsAndTemplates)
{
    CodeGenScreen *screen = openCodeGen();
    EXPECT_EQ(screen->projectName(), project);
    EXPECT_EQ(screen->projectFolder(), ProjectStore::projectPath(project));
    EXPECT_EQ(screen->greeting(), QStringLiteral("Hey Ada Lovelace, "));
    EXPECT_EQ(screen->creditsText(), QStringLiteral("Credits: 20"));
    EXPECT_EQ(screen->targetSelector()->currentText(), QStringLiteral("Android APK"));
    EXPECT_EQ(screen->buildTarget(), QStringLiteral("apk"));
    screen->targetSelector()->setCurrentIndex(1);
    EXPECT_EQ(screen->buildTarget(), QStringLiteral("web"));
    EXPECT_TRUE(screen->status().isEmpty());

    // The seeded catalogue, searched case-insensitively in names and features, query untrimmed.
    ASSERT_GE(screen->templates().size(), 2);
    EXPECT_EQ(screen->visibleTemplates().size(), screen->templates().size());
    UiHarness::type(screen->searchField(), QStringLiteral("HABIT"));
    ASSERT_EQ(screen->visibleTemplates().size(), 1);
    EXPECT_EQ(screen->visibleTemplates().first().name, QStringLiteral("Habit Tracker"));
    UI_EXPECT_EVENTUALLY(screen->findChildren<TemplateCard *>().size() == 1);
    UiHarness::type(screen->searchField(), QStringLiteral("streaks"));
    EXPECT_EQ(screen->visibleTemplates().size(), 1);
    UiHarness::type(screen->searchField(), QStringLiteral(" habit"));
    EXPECT_TRUE(screen->visibleTemplates().isEmpty());
    UiHarness::type(screen->searchField(), QStringLiteral("no such app"));
    EXPECT_TRUE(screen->visibleTemplates().isEmpty());
    UI_EXPECT_EVENTUALLY(screen->findChildren<TemplateCard *>().isEmpty());

    // Back returns to the screen below.
    UiHarness::click(screen->findChild<QPushButton *>(QStringLiteral("backButton")));
    EXPECT_EQ(ui.navigator()->screenCount(), 1);
}

TEST_F(CodeGenScreenTest, GenerationEndsOnTheWorkspaceRoute)
{
    model.enqueue(modelAnswer(QStringLiteral("void main() => print('weather');")));
    CodeGenScreen *screen = openCodeGen();
    QTest::keyClicks(screen->descriptionField(), QStringLiteral("A weather app with a blue theme"));
    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(screen->isBusy());
    EXPECT_EQ(screen->status(), QStringLiteral("Processing..."));
    EXPECT_FALSE(screen->generateButton()->isVisible());

    UI_WAIT_UNTIL(ui.top<UpdatePlaceholderScreen>() != nullptr);
    EXPECT_EQ(ui.top<UpdatePlaceholderScreen>()->projectName(), project);
    // Replaced, not pushed: back from the workspace does not return to code generation.
    EXPECT_EQ(ui.navigator()->screenCount(), 2);
    ASSERT_EQ(model.requests().size(), 1u);
    const std::string prompt = compactJson(model.requests()[0].jsonBody()).toStdString();
    EXPECT_NE(prompt.find("A weather app with a blue theme"), std::string::npos);
    EXPECT_EQ(readUtf8File(ProjectStore::projectPath(project) + QStringLiteral("/lib/main.dart")),
              QStringLiteral("void main() => print('weather');"));
    EXPECT_EQ(storedCredits(), 19);
}

TEST_F(CodeGenScreenTest, RefusedRequestShowsTheErrorAndAllowsAnotherTry)
{
    model.enqueue(
        CannedResponse::json(400, QByteArray(R"({"error":{"message":"API key not valid"}})")));
    CodeGenScreen *screen = openCodeGen();
    // An empty description is sent as it is.
    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(!screen->isBusy() && screen->status().startsWith(QStringLiteral("Error: ")));
    EXPECT_EQ(
        screen->status(),
        QStringLiteral("Error: Exception: Failed to generate code: Exception: API request failed: "
                       R"({"error":{"message":"API key not valid"}})"));
    EXPECT_TRUE(screen->generateButton()->isVisible());
    EXPECT_EQ(ui.top<CodeGenScreen>(), screen);
    // The credit taken before the request is spent.
    EXPECT_EQ(storedCredits(), 19);
    ASSERT_EQ(model.requests().size(), 1u);
}

TEST_F(CodeGenScreenTest, NoCreditsShowsTheDialogAndUpgradePlanReturnsHome)
{
    ui.backend.setProfile(userId, Json{{"credits", 0}});
    ui.open(new QWidget);
    ui.navigator()->pushNamed(QStringLiteral("/code-gen"), project);
    auto *screen = ui.top<CodeGenScreen>();
    UI_WAIT_UNTIL(!screen->templatesLoading());
    EXPECT_EQ(screen->credits(), 0);

    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    EXPECT_EQ(ui.dialog()->title(), QStringLiteral("No Credits Available"));
    EXPECT_TRUE(screen->status().isEmpty());
    EXPECT_FALSE(screen->isBusy());
    EXPECT_TRUE(model.requests().empty());

    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_EQ(ui.top<CodeGenScreen>(), screen);

    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Upgrade Plan")));
    UI_WAIT_UNTIL(ui.top<HomeScreen>() != nullptr);
    EXPECT_EQ(ui.navigator()->screenCount(), 2);
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
}

TEST_F(CodeGenScreenTest, ReadyMadeAppDetailsAndUseApp)
{
    model.enqueue(modelAnswer(QStringLiteral("void main() {}")));
    CodeGenScreen *screen = openCodeGen();
    UiHarness::type(screen->searchField(), QStringLiteral("recipe"));
    UI_WAIT_UNTIL(screen->findChildren<TemplateCard *>().size() == 1);
    TemplateCard *card = screen->findChildren<TemplateCard *>().first();
    EXPECT_EQ(card->displayName(), QStringLiteral("Recipe Box"));
    UiHarness::click(card);
    ASSERT_EQ(ui.dialogName(), QStringLiteral("templateDetailsDialog"));
    ScreenDialog *details = ui.dialog();
    EXPECT_EQ(details->title(), QStringLiteral("Recipe Box"));
    EXPECT_NE(details->findChild<QLabel *>(QStringLiteral("detailsFeatures")), nullptr);
    EXPECT_LE(details->width(), 500);

    // Cancel closes; "Use App" closes and generates from the template's code.
    UiHarness::click(details->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_TRUE(model.requests().empty());
    UiHarness::click(card);
    UiHarness::click(ui.dialog()->button(QStringLiteral("Use App")));
    UI_WAIT_UNTIL(ui.top<UpdatePlaceholderScreen>() != nullptr);
    ASSERT_EQ(model.requests().size(), 1u);
    const std::string prompt = compactJson(model.requests()[0].jsonBody()).toStdString();
    EXPECT_NE(prompt.find("A personal recipe book."), std::string::npos);
}
