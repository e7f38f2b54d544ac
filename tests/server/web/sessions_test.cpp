// The browser sessions of the clients' pages: fifteen minutes unused end them, any use starts
// the fifteen minutes again, a login gives a new id and token, "Sair" ends it at once, and a
// full table gives way with the visitors who never logged in.
#include "server/web/WebSessions.h"

#include <gtest/gtest.h>

namespace caldrin::web {
namespace {

using namespace std::chrono_literals;

class SessionsTest : public ::testing::Test
{
protected:
    std::chrono::steady_clock::time_point now{};
    WebSessions sessions{15min, [this] { return now; }, 4};
    server::Client client{7, "246810", "LOJA ALFA LTDA"};
};

TEST_F(SessionsTest, EndAfterFifteenMinutesUnusedAndLiveWhileUsed)
{
    const WebSession s = sessions.open();
    now += 14min;
    ASSERT_TRUE(sessions.use(s.id));
    now += 14min; // 28 minutes after it opened, 14 after its last use
    ASSERT_TRUE(sessions.use(s.id));
    now += 15min;
    EXPECT_FALSE(sessions.use(s.id));
    now = {};
    EXPECT_FALSE(sessions.use(s.id)) << "an expired session came back";
}

TEST_F(SessionsTest, LoginGivesNewIdAndTokenAndSairEndsIt)
{
    const WebSession visitor = sessions.open(QStringLiteral("Você saiu."));
    const auto in = sessions.logIn(visitor.id, client);
    ASSERT_TRUE(in);
    EXPECT_NE(in->id, visitor.id);
    EXPECT_NE(in->csrf, visitor.csrf);
    EXPECT_EQ(in->id.size(), 64u);
    EXPECT_FALSE(sessions.use(visitor.id)) << "the id from before the login still works";
    const auto used = sessions.use(in->id);
    ASSERT_TRUE(used && used->client);
    EXPECT_EQ(used->client->code, "246810");
    EXPECT_TRUE(sessions.takeNotice(in->id).isEmpty());

    ShownAnswer a;
    a.id = 41;
    sessions.keepAnswer(in->id, a);
    EXPECT_TRUE(sessions.answer(in->id, 41));
    EXPECT_FALSE(sessions.answer(visitor.id, 41));
    sessions.end(in->id);
    EXPECT_FALSE(sessions.use(in->id));
    EXPECT_FALSE(sessions.answer(in->id, 41));
    EXPECT_FALSE(sessions.logIn(in->id, client)) << "an ended session logged in again";
}

TEST_F(SessionsTest, FormTokenMustBeTheSessionsOwn)
{
    const WebSession a = sessions.open(), b = sessions.open();
    EXPECT_TRUE(WebSessions::tokenMatches(a, a.csrf));
    for (const std::string &wrong :
         {std::string(), b.csrf, a.csrf.substr(0, 63), a.csrf + "0", std::string(64, '0')})
        EXPECT_FALSE(WebSessions::tokenMatches(a, wrong)) << wrong;
}

TEST_F(SessionsTest, NoticeIsShownOnce)
{
    const WebSession s = sessions.open(QStringLiteral("Sua sessão terminou."));
    EXPECT_EQ(sessions.takeNotice(s.id), QStringLiteral("Sua sessão terminou."));
    EXPECT_TRUE(sessions.takeNotice(s.id).isEmpty());
}

TEST_F(SessionsTest, FullTableDropsVisitorsBeforeClients)
{
    const WebSession first = sessions.open();
    const auto in = sessions.logIn(first.id, client);
    ASSERT_TRUE(in);
    now += 1min;
    const WebSession old = sessions.open();
    now += 1min;
    const WebSession newer = sessions.open(), newest = sessions.open();
    now += 1min;
    const WebSession over = sessions.open(); // the fifth of four places
    EXPECT_TRUE(sessions.use(in->id)) << "a logged client gave way to a visitor";
    EXPECT_FALSE(sessions.use(old.id));
    EXPECT_TRUE(sessions.use(newer.id));
    EXPECT_TRUE(sessions.use(newest.id));
    EXPECT_TRUE(sessions.use(over.id));
}

} // namespace
} // namespace caldrin::web
