// ImportantSettings, the one reader of the configuration table: against quelvo-backend for the
// rows it seeds (and deletes), against a recording server for values its text column cannot hold.

#include "backend/important_settings.h"
#include "support/client_harness.h"
#include "support/local_backend.h"
#include "support/recording_server.h"

#include <gtest/gtest.h>

namespace {

// What a request for exactly one row reports when the row is absent. Compared as a whole, so a
// change in the wording of the client's exception shows up here.
const QString noRowsFailure = QStringLiteral(
    "PostgrestException(message: JSON object requested, multiple (or no) rows returned, code: "
    "PGRST116, details: The result contains 0 rows, hint: null)");

class ImportantSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        backend.createUser("ada@example.com", "secret");
        await(harness.client()->signInWithPassword("ada@example.com", "secret"));
    }

    // Reads the row over plain HTTP with the service key, bypassing ImportantSettings, so the
    // expected value does not come from the code under test. at(0) throws if the row is gone, so
    // call it before remove().
    QString stored(const char *name) const
    {
        const Json rows = backend
                              .get(QStringLiteral("/rest/v1/Important?select=value&name=eq.") +
                                       QLatin1String(name),
                                   backend.serviceKey())
                              .json();
        return toQString(rows.at(0).at("value").get<std::string>());
    }

    void remove(const char *name) const
    {
        const TestHttpReply reply = backend.send(
            "DELETE", QStringLiteral("/rest/v1/Important?name=eq.") + QLatin1String(name), Json(),
            backend.serviceKey());
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_LT(reply.status, 300) << reply.body.toStdString();
    }

    // The order matters: the harness is built from the backend's configuration and the settings
    // from the harness's client.
    LocalBackend backend;
    ClientHarness harness{backend.config()};
    ImportantSettings settings{harness.client()};
};

TEST_F(ImportantSettingsTest, ReadsEachSettingAndOnlyTheVideoMayBeMissing)
{
    EXPECT_EQ(await(settings.newestVersion()), stored("version"));
    EXPECT_EQ(await(settings.videoAddress()), stored("video"));
    EXPECT_EQ(await(settings.generationAddress()), stored("apiUrl"));

    remove("video");
    EXPECT_EQ(await(settings.videoAddress()), std::nullopt);
    remove("version");
    EXPECT_EQ(failureOf(settings.newestVersion()), noRowsFailure);
    // The key is never used, yet without it there is no address.
    remove("apiKey");
    EXPECT_EQ(failureOf(settings.generationAddress()), noRowsFailure);
}

// Values of other types: a version counts by its digits, the address must be text.
TEST(ImportantSettingsValues, AVersionMayBeANumberTheAddressMustBeText)
{
    RecordingServer server;
    // The sign-in has to be answered first, or it would fall through to the last line and get the
    // value 7. That last line serves "apiUrl".
    server.setHandler([](const RecordedRequest &request) {
        if (request.path == "/auth/v1/token")
            return CannedResponse::signedIn();
        const QString name = request.queryValue(QStringLiteral("name")).value_or(QString());
        if (name == u"eq.version")
            return CannedResponse::json(200, QByteArray(R"({"value":2})"));
        if (name == u"eq.video")
            return CannedResponse::json(200, QByteArray(R"([{"value":null}])"));
        if (name == u"eq.apiKey")
            return CannedResponse::json(200, QByteArray(R"({"value":"key"})"));
        return CannedResponse::json(200, QByteArray(R"({"value":7})"));
    });
    ClientHarness harness{{server.baseUrl(), QStringLiteral("anon")}};
    await(harness.client()->signInWithPassword("a@b.c", "x"));
    ImportantSettings settings(harness.client());

    EXPECT_EQ(await(settings.newestVersion()), QStringLiteral("2"));
    // A row holding null gives an empty text, unlike a missing row, which gives no value at all.
    EXPECT_EQ(await(settings.videoAddress()), QString());
    // The "apiKey" row holds proper text here, so the failure comes from the numeric address
    // alone, which is not converted as the version is.
    EXPECT_EQ(failureOf(settings.generationAddress()),
              QStringLiteral("Exception: Configuration value apiUrl is not text"));
}

} // namespace
