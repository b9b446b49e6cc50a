// The pure pieces of the backend client: column lists, query encoding, PKCE, the stored session.

#include "backend/pkce.h"
#include "backend/rest_query.h"
#include "backend/session.h"
#include "backend/user_profile.h"

#include <gtest/gtest.h>

TEST(RestQuery, ColumnListsLoseWhiteSpaceOutsideQuotes)
{
    // White space here includes the no-break space, the byte order mark and the em space, not just
    // ASCII blanks. Between double quotes it belongs to the column's name and stays: "a  b" keeps
    // both of its blanks, while those around the comma go.
    const QList<std::pair<QString, QString>> cases = {
        {"full_name, projects, credits", "full_name,projects,credits"},
        {" value ", "value"},
        {"name,\n\tcode ,  features", "name,code,features"},
        {"\"first name\", age", "\"first name\",age"},
        {"\"a  b\" , \" c \"", "\"a  b\",\" c \""},
        {QString::fromUtf8("a,\u00a0b,\ufeffc,\u2003d"), "a,b,c,d"},
        {"*", "*"},
    };
    for (const auto &[input, expected] : cases) {
        SCOPED_TRACE(input.toStdString());
        EXPECT_EQ(RestQuery::compactColumns(input), expected);
    }
}

TEST(RestQuery, EncodesEveryDelimiterOfNamesAndValues)
{
    // Parameters keep the order of the calls, and equals puts the eq. operator in front of its
    // value.
    RestQuery query;
    query.select("full_name, credits").equals("id", "a&b=c#d, e+f%g?h/i");
    // The & and = that join the pairs stay bare while those inside a value are escaped, so a value
    // cannot start a parameter of its own. A space becomes %20 and a plus sign %2B, which keeps
    // the two apart for a reader that takes + as a space.
    EXPECT_EQ(query.encoded(),
              "select=full_name%2Ccredits&id=eq.a%26b%3Dc%23d%2C%20e%2Bf%25g%3Fh%2Fi");
    // Names are escaped like values.
    EXPECT_EQ(RestQuery().equals("we&ird", "x").encoded(), "we%26ird=eq.x");
    EXPECT_TRUE(RestQuery().isEmpty());
}

TEST(Pkce, ChallengeMatchesTheRfcExample)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(Pkce::challengeS256("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(Pkce, VerifiersAreFreshAndUnreserved)
{
    const QString a = Pkce::generateVerifier();
    const QString b = Pkce::generateVerifier();
    EXPECT_NE(a, b);
    // RFC 7636 allows 43 to 128 characters.
    EXPECT_GE(a.size(), 43);
    EXPECT_LE(a.size(), 128);
    // A failure prints the number of the code unit, since the character itself may not be visible.
    for (const QChar c : a)
        EXPECT_TRUE(c.isLetterOrNumber() || QStringLiteral("-._~").contains(c)) << int(c.unicode());
}

TEST(Session, StoredFormRoundTripsAndMissingDataIsRejected)
{
    const Json answer = {{"access_token", "a"},
                         {"token_type", "bearer"},
                         {"expires_in", 3600},
                         {"refresh_token", "r"},
                         {"user", {{"id", "u-1"}, {"email", "x@y.z"}}}};
    // The second argument is the current time in seconds: 1000 + 3600 gives the 4600 checked
    // below.
    const auto session = Session::fromJson(answer, 1000);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expiresAt, 4600); // derived from expires_in
    // The clock is set far ahead on purpose. Deriving the expiry again would give 999999 + 3600 =
    // 1003599 instead of 4600.
    const auto again = Session::fromJson(session->toJson(), 999999);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->expiresAt, 4600); // kept as stored, not derived again
    EXPECT_EQ(again->refreshToken, "r");
    EXPECT_EQ(again->userId, "u-1");
    EXPECT_EQ(again->user["email"], "x@y.z");

    // With expiry at 4600, a session counts as expired 5 seconds early but not yet 600 seconds
    // early.
    EXPECT_FALSE(session->isExpired(4000));
    EXPECT_TRUE(session->isExpired(4595)); // inside the margin
    EXPECT_TRUE(session->isExpired(5000));

    for (const char *missing : {"access_token", "user"}) {
        // A fresh copy for each member, so that exactly one is missing at a time.
        Json broken = answer;
        broken.erase(missing);
        EXPECT_FALSE(Session::fromJson(broken, 0)) << missing;
    }
    Json noUserId = answer;
    noUserId["user"].erase("id");
    EXPECT_FALSE(Session::fromJson(noUserId, 0));
    // JSON that is not an object is rejected without an exception.
    EXPECT_FALSE(Session::fromJson(Json::array(), 0));
    Json noExpiry = answer;
    noExpiry.erase("expires_in");
    EXPECT_TRUE(Session::fromJson(noExpiry, 0)->isExpired(0)); // unknown expiry: renew first
}

TEST(UserProfile, AbsentFieldsShowTheirDefaults)
{
    const UserProfile empty = UserProfile::fromRow(Json::object());
    EXPECT_EQ(empty.menuName(), "User");
    EXPECT_EQ(empty.avatarLetter(), "U");
    EXPECT_EQ(empty.projectsLeft(), 0);
    EXPECT_EQ(empty.creditsLeft(), 0);

    // A null credits member is treated as absent and leaves the field empty.
    const UserProfile full = UserProfile::fromRow(
        Json{{"full_name", "ada lovelace"}, {"projects", 3}, {"credits", nullptr}});
    EXPECT_EQ(full.menuName(), "ada lovelace");
    EXPECT_EQ(full.avatarLetter(), "A");
    EXPECT_EQ(full.projectsLeft(), 3);
    EXPECT_FALSE(full.credits);

    // An empty name falls back to the default letter just as a missing one does.
    EXPECT_EQ(UserProfile::fromRow(Json{{"full_name", ""}}).avatarLetter(), "U");
    // Upper-casing has to work beyond ASCII: é becomes É.
    EXPECT_EQ(UserProfile::fromRow(Json{{"full_name", "\xc3\xa9mile"}}).avatarLetter(),
              QString::fromUtf8("\xc3\x89"));
    // U+1D400 takes two UTF-16 code units. Taking just the first QChar would leave half a
    // surrogate pair.
    EXPECT_EQ(UserProfile::fromRow(Json{{"full_name", "\xf0\x9d\x90\x80x"}}).avatarLetter(),
              QString::fromUtf8("\xf0\x9d\x90\x80"));
    // A number written as a string is not converted; the field stays empty.
    EXPECT_FALSE(UserProfile::fromRow(Json{{"projects", "3"}}).projects);
}
