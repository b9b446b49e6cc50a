/*
 * Drives the code generation screen through its widgets and checks what it shows, what it sends
 * and what it stores. The base fixture signs a user in, creates one project and points the
 * configured model address at a recording server, whose answers are queued before Generate is
 * clicked. A derived fixture puts a second recording server in the backend's place and answers
 * from fields the test sets, so that a read can fail or the credits run out on demand. A plain
 * widget lies below the screen in each test, so the navigator's screen count tells a replaced
 * screen from a pushed one.
 */
#include "ui_harness.h"

#include "support/recording_server.h"
#include "support/task_helpers.h"

#include "core/files.h"
#include "screens/code_gen/code_gen_screen.h"
#include "screens/code_gen/template_card.h"
#include "screens/home/home_screen.h"
#include "screens/widgets/network_image.h"
#include "screens/workspace/workspace_screen.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include <deque>

namespace {

// Names the project created in SetUp and is the argument of the /code-gen route, so both have to
// use this constant.
const QString project = QStringLiteral("weather_app");

// What the fake generative endpoint answers: one file in the model's layout.
CannedResponse modelAnswer(const QString &code)
{
    // The code sits between a file header and a dependency trailer. The program has to strip both:
    // the generation test expects lib/main.dart to hold the bare code, without even the newline
    // before the trailer.
    const QString text =
        QStringLiteral("// File: main.dart\n") + code + QStringLiteral("\n// Dependencies: []");
    // The text has to sit at candidates[0].content.parts[0].text.
    return CannedResponse::json(
        200, Json{{"candidates",
                   Json::array({Json{
                       {"content",
                        Json{{"parts", Json::array({Json{{"text", text.toStdString()}}})}}}}})},
                  {"usageMetadata", Json{{"promptTokenCount", 10},
                                         {"candidatesTokenCount", 20},
                                         {"totalTokenCount", 30}}}});
}

// The cards the strip shows for the current search.
QList<TemplateCard *> shownCards(CodeGenScreen *screen)
{
    QList<TemplateCard *> shown;
    // isHidden() reads the card's own flag, not whether its parents are on screen, so a card on a
    // page of the strip that is not current still counts. The order is that of findChildren(),
    // which the search test relies on when it compares names.
    for (TemplateCard *card : screen->findChildren<TemplateCard *>()) {
        if (!card->isHidden())
            shown.append(card);
    }
    return shown;
}

// Signs a user in and prepares a project before each test, with `model` playing the generative
// API. Members are destroyed in reverse order, so the model server goes first and the harness
// last.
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
        // The plain widget is screen 1 and code generation screen 2; the screen counts in the
        // tests start from that.
        ui.open(new QWidget);
        ui.navigator()->pushNamed(QStringLiteral("/code-gen"), project);
        auto *screen = ui.top<CodeGenScreen>();
        EXPECT_NE(screen, nullptr);
        // Three pieces of data have to arrive: the templates, the credits and the name that
        // replaces the default greeting. Because it waits for more than 0 credits, this helper
        // does not suit a user without any; that test opens the screen itself.
        UI_EXPECT_EVENTUALLY(!screen->templatesLoading() && screen->credits() > 0 &&
                             screen->greeting() != QStringLiteral("Hey there, "));
        return screen;
    }

    // Asks the backend and not the screen, so a test sees what was really charged, whatever the
    // screen displays.
    qint64 storedCredits() const { return ui.backend.storedCredits(userId); }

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
    // The label and the build target are separate values: "Android APK" stands for apk, and the
    // second entry has to give web.
    screen->targetSelector()->setCurrentIndex(1);
    EXPECT_EQ(screen->buildTarget(), QStringLiteral("web"));
    EXPECT_TRUE(screen->status().isEmpty());

    // The seeded catalogue, searched case-insensitively in names and features, query untrimmed.
    ASSERT_GE(screen->templates().size(), 2);
    EXPECT_EQ(screen->visibleTemplates().size(), screen->templates().size());
    UiHarness::type(screen->searchField(), QStringLiteral("HABIT"));
    ASSERT_EQ(screen->visibleTemplates().size(), 1);
    EXPECT_EQ(screen->visibleTemplates().first().name, QStringLiteral("Habit Tracker"));
    UI_EXPECT_EVENTUALLY(shownCards(screen).size() == 1);
    // This word is not in the name "Habit Tracker"; the match comes from the features.
    UiHarness::type(screen->searchField(), QStringLiteral("streaks"));
    EXPECT_EQ(screen->visibleTemplates().size(), 1);
    // The leading space is part of the query. "Habit Tracker" has nothing before its first word,
    // so the template that "HABIT" found is not found here.
    UiHarness::type(screen->searchField(), QStringLiteral(" habit"));
    EXPECT_TRUE(screen->visibleTemplates().isEmpty());
    UiHarness::type(screen->searchField(), QStringLiteral("no such app"));
    EXPECT_TRUE(screen->visibleTemplates().isEmpty());
    UI_EXPECT_EVENTUALLY(shownCards(screen).isEmpty());

    // Back returns to the screen below.
    UiHarness::click(screen->findChild<QPushButton *>(QStringLiteral("backButton")));
    EXPECT_EQ(ui.navigator()->screenCount(), 1);
}

TEST_F(CodeGenScreenTest, GenerationEndsOnTheWorkspaceRoute)
{
    // Queued before the click, so that the answer is ready when the request arrives.
    model.enqueue(modelAnswer(QStringLiteral("void main() => print('weather');")));
    CodeGenScreen *screen = openCodeGen();
    QTest::keyClicks(screen->descriptionField(), QStringLiteral("A weather app with a blue theme"));
    UiHarness::click(screen->generateButton());
    // Looks at the state between the click and the workspace, which is gone once the answer has
    // been handled.
    UI_WAIT_UNTIL(screen->isBusy());
    EXPECT_EQ(screen->status(), QStringLiteral("Processing..."));
    EXPECT_FALSE(screen->generateButton()->isVisible());

    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() != nullptr);
    EXPECT_EQ(ui.top<WorkspaceScreen>()->projectName(), project);
    // Replaced, not pushed: back from the workspace does not return to code generation.
    EXPECT_EQ(ui.navigator()->screenCount(), 2);
    ASSERT_EQ(model.requests().size(), 1u);
    // The whole body is searched as text, so the test does not depend on where in the request the
    // description is placed.
    const std::string prompt = compactJson(model.requests()[0].jsonBody()).toStdString();
    EXPECT_NE(prompt.find("A weather app with a blue theme"), std::string::npos);
    EXPECT_EQ(readUtf8File(ProjectStore::projectPath(project) + QStringLiteral("/lib/main.dart")),
              QStringLiteral("void main() => print('weather');"));
    // One generation costs one credit: 20 at the start, 19 now.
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
    // The text grows from the inside out: the server's own message, the failed API request around
    // it, the failed generation around that, and the screen's "Error: " in front.
    EXPECT_EQ(
        screen->status(),
        QStringLiteral("Error: Exception: Failed to generate code: Exception: API request failed: "
                       "API key not valid"));
    EXPECT_TRUE(screen->generateButton()->isVisible());
    EXPECT_EQ(ui.top<CodeGenScreen>(), screen);
    // The credit taken before the request is spent.
    EXPECT_EQ(storedCredits(), 19);
    // A single request shows that the refusal was not followed by an automatic retry.
    ASSERT_EQ(model.requests().size(), 1u);
}

TEST_F(CodeGenScreenTest, TheBackendsRefusalForCreditsShowsTheNoCreditsDialog)
{
    // A backend that charges, whose function finds no credit although the balance read a moment
    // before had some (another window spent it).
    ui.backend.send("POST", QStringLiteral("/rest/v1/Important"),
                    Json{{"name", "creditsCharged"}, {"value", "server"}}, ui.backend.serviceKey());
    model.enqueue(CannedResponse::json(
        402, QByteArray(R"({"error":{"code":402,"message":"INSUFFICIENT_CREDITS"}})")));
    // The opening read finds the full 20 credits, so the screen's own check lets the click through
    // and the refusal can only come from the 402 answer.
    CodeGenScreen *screen = openCodeGen();
    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    EXPECT_EQ(ui.dialog()->title(), QStringLiteral("No Credits Available"));
    UI_WAIT_UNTIL(!screen->isBusy());
    // The refusal is told by the dialog alone and must not turn up as an error status as well.
    EXPECT_FALSE(screen->status().startsWith(QStringLiteral("Error")));
    EXPECT_EQ(ui.top<CodeGenScreen>(), screen);
    ASSERT_EQ(model.requests().size(), 1u);
    // A missing header becomes an empty string, which fails the comparison.
    EXPECT_EQ(model.requests()[0].header("x-quelvo-operation").value_or(""), "generate");
    // The backend charges, so the program took nothing either.
    EXPECT_EQ(storedCredits(), 20);
}

TEST_F(CodeGenScreenTest, NoCreditsShowsTheDialogAndUpgradePlanReturnsHome)
{
    // Set before the screen opens, because the screen reads the balance as it opens.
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
    // The check comes before the request, so the model hears nothing.
    EXPECT_TRUE(model.requests().empty());

    UiHarness::click(ui.dialog()->button(QStringLiteral("Cancel")));
    UI_WAIT_UNTIL(ui.navigator()->dialogCount() == 0);
    EXPECT_EQ(ui.top<CodeGenScreen>(), screen);

    // The same click after Cancel has to bring the dialog up again, so cancelling leaves the
    // screen ready for another try.
    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    UiHarness::click(ui.dialog()->button(QStringLiteral("Upgrade Plan")));
    UI_WAIT_UNTIL(ui.top<HomeScreen>() != nullptr);
    // The plain widget and the home screen make 2; home pushed on top of code generation would
    // make 3.
    EXPECT_EQ(ui.navigator()->screenCount(), 2);
    EXPECT_EQ(ui.navigator()->dialogCount(), 0);
}

TEST_F(CodeGenScreenTest, ReadyMadeAppDetailsAndUseApp)
{
    model.enqueue(modelAnswer(QStringLiteral("void main() {}")));
    CodeGenScreen *screen = openCodeGen();
    UiHarness::type(screen->searchField(), QStringLiteral("recipe"));
    UI_WAIT_UNTIL(shownCards(screen).size() == 1);
    // Taken only after the search has left one card, so the first is the one wanted. The pointer
    // is used again after Cancel, which works because the search, and with it the card, stays as
    // it is.
    TemplateCard *card = shownCards(screen).first();
    EXPECT_EQ(card->displayName(), QStringLiteral("Recipe Box"));
    UiHarness::click(card);
    // Checked without waiting: the dialog has to be open when the click returns.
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
    // The dialog is asked for afresh, since `details` points to the one that Cancel closed.
    UiHarness::click(ui.dialog()->button(QStringLiteral("Use App")));
    UI_WAIT_UNTIL(ui.top<WorkspaceScreen>() != nullptr);
    ASSERT_EQ(model.requests().size(), 1u);
    const std::string prompt = compactJson(model.requests()[0].jsonBody()).toStdString();
    // Nothing was typed into the description field, so this sentence can only come from the
    // template.
    EXPECT_NE(prompt.find("A personal recipe book."), std::string::npos);
}

namespace {

// A small opaque picture, as a thumbnail server sends it.
QByteArray pngBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return buffer.data();
}

// The backend as a loopback server with canned answers, for what the local backend does not do
// on demand (a failing read, credits that run out between two checks, thumbnails to count). The
// program's client keeps the user's saved sign-in: both servers are on 127.0.0.1, so the session
// is stored under the same key.
class CodeGenOnCannedBackendTest : public CodeGenScreenTest
{
protected:
    void SetUp() override
    {
        // Runs first, because it signs the user in and creates the project through the harness's
        // own backend; only then does the client move to the canned one.
        CodeGenScreenTest::SetUp();
        // Set before the client learns the address, so that no request meets a server without
        // answers.
        backend.setHandler([this](const RecordedRequest &request) { return answer(request); });
        await(BackendClient::initialize(BackendConfig{backend.baseUrl(), ui.backend.anonKey()}));
        // Makes sure the new client picked up the saved session; without a user the screen's
        // profile reads would mean nothing.
        ASSERT_TRUE(BackendClient::instance()->currentUserId());
    }

    // The answer to a request of the screen; `failure` stands in for the read it names.
    CannedResponse answer(const RecordedRequest &request)
    {
        const QString select = request.queryValue(QStringLiteral("select")).value_or(QString());
        // Tested first, so that the failure wins over the normal answer. Path and column must both
        // match: when the read of full_name fails, the read of credits from the same table still
        // succeeds.
        if (request.path == failingPath && select.contains(failingColumn))
            return failure;
        if (request.path == "/rest/v1/profiles" && select == QStringLiteral("credits")) {
            // The list is used up down to its last value, which then answers each later read: {1,
            // 0} gives 1, then 0, then 0 again. It must not be empty, as front() needs an element.
            const qint64 left = credits.front();
            if (credits.size() > 1)
                credits.pop_front();
            return CannedResponse::json(200, Json{{"credits", left}});
        }
        // Has to follow the credits branch, which shares its path; here the read for the name is
        // left.
        if (request.path == "/rest/v1/profiles")
            return CannedResponse::json(200, Json{{"full_name", "Ada Lovelace"}});
        if (request.path == "/rest/v1/template")
            return CannedResponse::json(200, templates);
        if (request.path.startsWith("/thumbs/"))
            return CannedResponse::text(200, pngBytes(), "image/png");
        // A request that no branch knows gets a 404 instead of a made-up success.
        return CannedResponse::json(404, QByteArray("{}"));
    }

    QString thumbnail(const char *name) const
    {
        return backend.baseUrl() + QStringLiteral("/thumbs/") + QString::fromLatin1(name);
    }

    // Counts from the start of the test and is never reset, so an unchanged number means nothing
    // was loaded since the last look.
    int thumbnailRequests() const
    {
        return int(
            std::count_if(backend.requests().begin(), backend.requests().end(),
                          [](const RecordedRequest &r) { return r.path.startsWith("/thumbs/"); }));
    }

    // The code generation screen over a plain one, its opening reads done.
    CodeGenScreen *openOnCannedBackend()
    {
        // A second call in one test reuses the shell, so the new screen opens in the same window;
        // a test that wants a fresh one resets the shell first.
        if (!ui.shell)
            ui.open(new QWidget);
        ui.navigator()->pushNamed(QStringLiteral("/code-gen"), project);
        auto *screen = ui.top<CodeGenScreen>();
        EXPECT_NE(screen, nullptr);
        // Waits for the templates only. Credits and name may still be on their way, so tests that
        // need them wait for them.
        UI_EXPECT_EVENTUALLY(!screen->templatesLoading());
        return screen;
    }

    RecordingServer backend;
    std::deque<qint64> credits{5}; // the answers to credit reads in turn; the last one stays
    Json templates = Json::array();
    // The read of this table that asks for this column fails with `failure`.
    QByteArray failingPath;
    QString failingColumn;
    CannedResponse failure;
};

} // namespace

TEST_F(CodeGenOnCannedBackendTest, SearchingFiltersTheCardsAndNoThumbnailIsLoadedTwice)
{
    templates = Json::array({
        Json{{"name", "Habit Tracker"},
             {"code", "habits"},
             {"features", "Streaks"},
             {"thumbnail", thumbnail("habit.png").toStdString()}},
        Json{{"name", "Recipe Box"},
             {"code", "recipes"},
             {"features", nullptr},
             {"thumbnail", thumbnail("recipe.png").toStdString()}},
        // The same picture as the first: one download serves both.
        Json{{"name", "Habit Coach"},
             {"code", "coach"},
             {"features", nullptr},
             {"thumbnail", thumbnail("habit.png").toStdString()}},
        Json{{"name", "Weather"},
             {"code", "weather"},
             {"features", nullptr},
             {"thumbnail", nullptr}},
    });
    // True once each shown card has settled: Loaded with an address, Empty without one. A picture
    // that is still loading or has failed gives false.
    auto allThumbnailsShown = [](CodeGenScreen *screen) {
        for (TemplateCard *card : shownCards(screen)) {
            auto *image = card->findChild<NetworkImage *>(QStringLiteral("templateThumbnail"));
            const bool expected = card->appTemplate().thumbnail.has_value();
            if (image->state() !=
                (expected ? NetworkImage::State::Loaded : NetworkImage::State::Empty))
                return false;
        }
        return true;
    };

    CodeGenScreen *screen = openOnCannedBackend();
    UI_WAIT_UNTIL(shownCards(screen).size() == 4 && allThumbnailsShown(screen));
    // Four cards, three addresses, two of them equal: two downloads.
    EXPECT_EQ(thumbnailRequests(), 2);

    struct Step
    {
        QString typed;
        QStringList shown;
    };
    // "h" keeps Weather for the letter inside its name and drops Recipe Box, which has none; "hab"
    // then drops Weather. The empty text at the end brings all four back.
    const Step steps[] = {
        {QStringLiteral("h"), {"Habit Tracker", "Habit Coach", "Weather"}},
        {QStringLiteral("hab"), {"Habit Tracker", "Habit Coach"}},
        {QStringLiteral("habit t"), {"Habit Tracker"}},
        {QStringLiteral("habit tz"), {}},
        {QString(), {"Habit Tracker", "Recipe Box", "Habit Coach", "Weather"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.typed.toStdString());
        // One key at a time, as the user types (or erases) it.
        const QString current = screen->searchField()->text();
        // From "h" to "hab" it types "ab"; from "habit tz" to nothing it presses Backspace eight
        // times. A step therefore has to extend the text before it or be a beginning of it, which
        // the assertion below checks.
        if (step.typed.startsWith(current)) {
            QTest::keyClicks(screen->searchField(), step.typed.mid(current.size()));
        } else {
            for (qsizetype i = current.size(); i > step.typed.size(); --i)
                QTest::keyClick(screen->searchField(), Qt::Key_Backspace);
        }
        ASSERT_EQ(screen->searchField()->text(), step.typed);
        // Read right after the last key, without waiting, so the cards have to follow the field at
        // once.
        QStringList shown;
        for (TemplateCard *card : shownCards(screen))
            shown.append(card->displayName());
        EXPECT_EQ(shown.join(u'|').toStdString(), step.shown.join(u'|').toStdString());
        // Page 1 of the strip holds the cards, page 2 appears when there are none to show.
        EXPECT_EQ(
            screen->findChild<QStackedWidget *>(QStringLiteral("templateStrip"))->currentIndex(),
            step.shown.isEmpty() ? 2 : 1);
        UI_WAIT_UNTIL(allThumbnailsShown(screen));
        EXPECT_EQ(thumbnailRequests(), 2);
    }

    // A new screen of the same program draws the same addresses from the cache.
    ui.navigator()->pop();
    screen = openOnCannedBackend();
    UI_WAIT_UNTIL(shownCards(screen).size() == 4 && allThumbnailsShown(screen));
    // Four new cards were built and still nothing was fetched, so the cache outlives the screen
    // that filled it.
    EXPECT_EQ(thumbnailRequests(), 2);
}

TEST_F(CodeGenOnCannedBackendTest, AFailedOpeningReadIsANoticeAndTheScreenStaysUsable)
{
    // Features and thumbnail are left out altogether here, where the search test sends them as
    // null.
    templates = Json::array({Json{{"name", "Habit Tracker"}, {"code", "habits"}}});
    struct Case
    {
        const char *name;
        QByteArray path;
        QString column;
        CannedResponse failure;
        QString notice;
        NoticeKind kind;
    };
    // The notice lists message, code, details and hint in that order, whatever their order in the
    // JSON, and writes a JSON null as "null". The kinds differ: a failed profile read is an error,
    // a failed template read a plain notice.
    const Case cases[] = {
        {"profile", "/rest/v1/profiles", QStringLiteral("full_name"),
         CannedResponse::json(406, Json{{"code", "PGRST116"},
                                        {"details", "The result contains 0 rows"},
                                        {"hint", nullptr},
                                        {"message", "JSON object requested, multiple (or no) rows "
                                                    "returned"}}),
         QStringLiteral(
             "Error fetching profile: PostgrestException(message: JSON object requested, "
             "multiple (or no) rows returned, code: PGRST116, details: The result "
             "contains 0 rows, hint: null)"),
         NoticeKind::Error},
        {"templates", "/rest/v1/template", QStringLiteral("thumbnail"),
         CannedResponse::json(500, Json{{"code", "57014"},
                                        {"details", nullptr},
                                        {"hint", nullptr},
                                        {"message", "canceling statement due to statement "
                                                    "timeout"}}),
         QStringLiteral("Error fetching Pre made Apps: PostgrestException(message: canceling "
                        "statement due to statement timeout, code: 57014, details: null, "
                        "hint: null)"),
         NoticeKind::Plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The failure has to be in place before the screen opens, as opening starts the reads.
        failingPath = c.path;
        failingColumn = c.column;
        failure = c.failure;
        CodeGenScreen *screen = openOnCannedBackend();
        UI_WAIT_UNTIL(!ui.notice().isEmpty());
        EXPECT_EQ(ui.notice(), c.notice);
        EXPECT_EQ(ui.noticeKind(), c.kind);
        // What did arrive is shown; what failed leaves its default.
        UI_WAIT_UNTIL(screen->credits() == 5);
        const bool profileFailed = c.path == "/rest/v1/profiles";
        UI_EXPECT_EVENTUALLY(
            screen->greeting() ==
            (profileFailed ? QStringLiteral("Hey there, ") : QStringLiteral("Hey Ada Lovelace, ")));
        EXPECT_EQ(shownCards(screen).size(), profileFailed ? 1 : 0);
        // A failed template read ends on page 2, the same page as a search without a match.
        EXPECT_EQ(
            screen->findChild<QStackedWidget *>(QStringLiteral("templateStrip"))->currentIndex(),
            profileFailed ? 1 : 2);
        EXPECT_TRUE(screen->generateButton()->isEnabled());
        // Drops the window together with its notice. Otherwise the next case would open in the
        // same shell, and its wait for a notice could end on the old one.
        ui.shell.reset();
    }
}

TEST_F(CodeGenOnCannedBackendTest, CreditsThatRunOutBeforeTheGenerationShowTheNoCreditsDialog)
{
    CodeGenScreen *screen = openOnCannedBackend();
    // The opening read has to be over before the list is replaced, or it would use up the 1 meant
    // for the click.
    UI_WAIT_UNTIL(screen->credits() == 5);
    // The screen's own check still sees a credit; the generation's check finds none.
    credits = {1, 0};
    const size_t requestsBefore = backend.requests().size();
    UiHarness::click(screen->generateButton());
    UI_WAIT_UNTIL(ui.dialogName() == QStringLiteral("noCreditsDialog"));
    EXPECT_EQ(ui.dialog()->title(), QStringLiteral("No Credits Available"));
    UI_WAIT_UNTIL(!screen->isBusy());
    // The run had already begun when the second check failed, so its status stays. In the test
    // with no credits from the start the first check stops it, and the status is still empty.
    EXPECT_EQ(screen->status(), QStringLiteral("Processing..."));
    EXPECT_TRUE(screen->generateButton()->isVisible());
    EXPECT_EQ(ui.top<CodeGenScreen>(), screen);
    // Nothing asked of the model, no credit taken: only the two credit reads went out.
    EXPECT_TRUE(model.requests().empty());
    // One read by the screen, answered 1, and one by the generation, answered 0.
    ASSERT_EQ(backend.requests().size(), requestsBefore + 2);
    // Both being plain reads of the credits rules out a write that takes one.
    for (size_t i = requestsBefore; i < backend.requests().size(); ++i) {
        EXPECT_EQ(backend.requests()[i].method, "GET");
        EXPECT_EQ(backend.requests()[i].queryValue(QStringLiteral("select")),
                  QStringLiteral("credits"));
    }
}
