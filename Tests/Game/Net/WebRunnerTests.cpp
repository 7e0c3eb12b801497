// The web-request runner against HTTPS fixtures on 127.0.0.1: the query it builds, the answers it
// hands on (in finish order, failures as null) and the earlier answer its calls return.
#include <gtest/gtest.h>

#include "Game/Net/NetEvents.h"
#include "Game/Net/WebRequestRunner.h"
#include "Tests/Game/Net/NetTestSupport.h"
#include "Tests/Game/Net/WebTestSupport.h"
#include "Tools/GameServer/WebSide.h"

namespace {

using namespace net_test;
namespace gs = olvex::gameserver;

// An empty list still gives a map object, so the "empty map" case differs from "no map", where no
// object is passed at all.
rt::Ref<WebParameters> Params(const std::vector<std::pair<const char*, const char*>>& pairs)
{
    rt::Ref<WebParameters> map = rt::New<WebParameters>();
    for (auto& [k, v] : pairs)
        map->set_Item(S(k), S(v));
    return map;
}

// One row of the query table: the map to send and the text BuildAddress must add to the address.
// When nullMap is true the pairs are ignored and a null map is passed.
struct QueryCase
{
    const char* name;
    std::vector<std::pair<const char*, const char*>> pairs;
    bool nullMap;
    const char* query;  // what follows the address
};

// A percent sign stays as it is only when two hex digits follow. So "%d5%c5" passes unchanged and
// keeps its lower case, while "100%" becomes "100%25" and "%zz%4" becomes "%25zz%254". Bytes
// escaped here get upper-case digits, and a key is escaped by the same rules as a value. A null
// map and an empty one both leave the address without a question mark.
const QueryCase kQueries[] = {
    {"no map", {}, true, ""},
    {"empty map", {}, false, ""},
    {"two pairs in map order", {{"k1", "v1"}, {"k2", "v2"}}, false, "?k1=v1&k2=v2"},
    {"separators and space escaped", {{"a b&c=d", "a b&c=d"}}, false, "?a%20b%26c%3Dd=a%20b%26c%3Dd"},
    {"existing escapes pass", {{"t", "%d5%c5"}}, false, "?t=%d5%c5"},
    {"a lone percent is escaped", {{"p", "100%"}, {"q", "%zz%4"}}, false, "?p=100%25&q=%25zz%254"},
    {"UTF-8 bytes", {{"n", "\xC3\xA9"}}, false, "?n=%C3%A9"},
    {"unreserved stay", {{"x", "Az09-_.~"}}, false, "?x=Az09-_.~"},
};

TEST(WebRunnerQuery, BuildsTheAddressFromTheMap)
{
    for (const QueryCase& c : kQueries)
    {
        rt::Ref<WebParameters> map = c.nullMap ? nullptr : Params(c.pairs);
        EXPECT_EQ(rt::StringToUtf8(WebRequestRunner::BuildAddress(S("https://h/p"), map).get()),
                  std::string("https://h/p") + c.query)
            << c.name;
    }
}

TEST(WebRunnerReplyLog, AReplyIsLoggedAsItsFirstLineCutShort)
{
    // The limit counts bytes, not characters. The expected sizes below are written out for a limit
    // of 120: one byte more gives "121 bytes", and 119 + 2 + 4 gives "125 bytes". Changing
    // kReplyLogBytes means changing those two texts.
    const std::string most(WebRequestRunner::kReplyLogBytes, 'x');
    const std::string a119(WebRequestRunner::kReplyLogBytes - 1, 'a');
    // The text in brackets gives the size of the whole reply, not of the part dropped:
    // "first\r\nsecond" is 5 + 2 + 6 = 13 bytes. It appears only when something was left out, so a
    // reply of exactly the limit is logged bare.
    const struct
    {
        const char* name;
        bool none;
        std::string reply;
        std::string logged;
    } cases[] = {
        {"no reply", true, "", "(none)"},
        {"empty", false, "", ""},
        {"one short line", false, R"({"status":0})", R"({"status":0})"},
        {"a second line", false, "{\"a\":1}\nsecret: 2", "{\"a\":1} ... (17 bytes)"},
        {"a carriage return", false, "first\r\nsecond", "first ... (13 bytes)"},
        {"a line of exactly the most", false, most, most},
        {"a line past the most", false, most + "x", most + " ... (121 bytes)"},
        // The cut falls between the two bytes of the é: the whole character goes.
        {"a character across the cut", false, a119 + "\xC3\xA9tail", a119 + " ... (125 bytes)"},
        {"a line break first", false, "\nall of it", " ... (10 bytes)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WebRequestRunner::ReplyLogText(c.none ? nullptr : rt::NewStringUtf8(c.reply)), c.logged);
    }
}

// Runs one runner component inside a WebHost and collects what the web-result listener hears.
// Members are destroyed in reverse order, so the host destroys its game objects while the bridges
// still exist. TearDown runs before any of that and drops the static references first.
class WebRunner : public testing::Test
{
protected:
    Bridges bridges;
    WebHost host;
    WebFixture server;
    rt::Handle<WebRequestRunner> runner;
    std::vector<std::string> answers;  // "<null>" for a failure

    void SetUp() override
    {
        NetEvents::ClearAll();
        // Instance is static and outlives a test, so it is cleared before the new component is
        // added and looked up. Otherwise get_Instance could hand back the runner of an earlier
        // test.
        WebRequestRunner::Instance = nullptr;
        ASSERT_TRUE(server.Start());
        host.Trust({&server});
        host.Add(WebRequestRunner::StaticClass());
        runner = WebRequestRunner::get_Instance();
        ASSERT_TRUE(runner.get()) << "woken";
        // The listener captures this fixture, so TearDown has to clear NetEvents before the
        // fixture is destroyed. A null text is stored as "<null>" to keep failures apart from
        // empty answers.
        NetEvents::SetWebResult(rt::MakeDelegate<void(rt::Ref<rt::String>)>([this](rt::Ref<rt::String> text) {
            answers.push_back(text ? rt::StringToUtf8(text.get()) : "<null>");
        }));
    }
    void TearDown() override
    {
        NetEvents::ClearAll();
        WebRequestRunner::Instance = nullptr;
    }
    // Counts everything in answers since it was last cleared, not just the newest request. A test
    // that loops over cases must clear answers first, or the wait ends at once on an old entry.
    // Gives up after about 10 seconds of pauses.
    bool Answered(size_t n) { return host.StepUntil([&] { return answers.size() >= n; }); }
};

TEST_F(WebRunner, TheServerSeesTheEscapedQuery)
{
    server.SetHandler([](const WebFixtureRequest&) { return JsonAnswer("{}"); });
    runner->Get(S(server.Url("/q").c_str()), Params({{"k1", "v1"}, {"a b&c=d", "%d5%c5"}}));
    ASSERT_TRUE(Answered(1));
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].target, "/q?k1=v1&a%20b%26c%3Dd=%d5%c5");
}

TEST_F(WebRunner, EachCallReturnsTheEarlierAnswer)
{
    int n = 0;
    // The counter numbers requests as the server handles them. The second request is sent only
    // after the first answer arrived, so the numbers follow the order of asking.
    server.SetHandler([&](const WebFixtureRequest&) { return JsonAnswer("answer " + std::to_string(++n)); });
    EXPECT_TRUE(runner->Get(S(server.Url("/a").c_str()), nullptr).is_null_ref()) << "nothing answered yet";
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(rt::StringToUtf8(runner->LastText.get()), "answer 1");
    // The call returns the text already held, "answer 1". Its own result comes later through the
    // listener as "answer 2".
    EXPECT_EQ(rt::StringToUtf8(runner->Get(S(server.Url("/a").c_str()), nullptr).get()), "answer 1");
    ASSERT_TRUE(Answered(2));
    EXPECT_EQ(answers, (std::vector<std::string>{"answer 1", "answer 2"}));
}

// Two requests to the loopback web side in flight together, its answers delayed differently: each
// answer reaches the listener when it finishes, whichever was asked first, and the last text is
// the one that finished last.
TEST_F(WebRunner, OverlappingAnswersArriveInFinishOrder)
{
    gs::LoopbackWebSide side;
    std::string error;
    ASSERT_TRUE(side.Start(0, &error)) << error;
    // This web side has its own authority, which is not among those SetUp trusted.
    SetWebRequestTrustedCertificates(side.AuthorityPem());
    const std::string base = "https://127.0.0.1:" + std::to_string(side.Port());
    const std::string version = gs::AnswerWebTarget(gs::web::kVersionCheckPath).body;
    const std::string address = gs::AnswerWebTarget(gs::web::kAddressQueryPath).body;
    // With equal bodies the finish order could not be read from the answers.
    ASSERT_NE(version, address);
    const struct
    {
        const char* name;
        // With 900 and 100 ms the address answer finishes first although it was asked second, so
        // the order is address, version. Swapping the delays swaps the order, which rules out a
        // runner that merely keeps or reverses the order of asking.
        int versionDelayMs, addressDelayMs;  // the version check is asked first
        std::vector<std::string> order;
    } cases[] = {
        {"the first asked is the slower", 900, 100, {address, version}},
        {"the first asked is the quicker", 100, 900, {version, address}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        answers.clear();
        side.SetDelay(gs::web::kVersionCheckPath, c.versionDelayMs);
        side.SetDelay(gs::web::kAddressQueryPath, c.addressDelayMs);
        runner->Get(S((base + gs::web::kVersionCheckPath).c_str()), nullptr);
        runner->Get(S((base + gs::web::kAddressQueryPath).c_str()), nullptr);
        ASSERT_TRUE(Answered(2));
        EXPECT_EQ(answers, c.order);
        EXPECT_EQ(rt::StringToUtf8(runner->LastText.get()), c.order.back());
    }
    side.Stop();
}

TEST_F(WebRunner, AFailedRequestAnswersNullAndKeepsTheLastText)
{
    server.SetHandler([](const WebFixtureRequest& r) {
        if (r.target == "/ok")
            return JsonAnswer("good");
        return WebFixtureResponse{500, "Internal Server Error", {}, {"error page"}, true, 0, 0};
    });
    // A success first puts "good" in LastText, so the cases below can show that a failure leaves
    // it alone.
    runner->Get(S(server.Url("/ok").c_str()), nullptr);
    ASSERT_TRUE(Answered(1));

    // A port that was free a moment ago and has nobody listening now.
    WebFixture gone;
    ASSERT_TRUE(gone.Start());
    const std::string refused = gone.Url("/x");
    gone.Stop();

    const struct { const char* name; std::string url; } cases[] = {
        {"HTTP 500", server.Url("/broken")},
        {"refused port", refused},
    };
    for (const auto& c : cases)
    {
        answers.clear();
        runner->Get(S(c.url.c_str()), nullptr);
        ASSERT_TRUE(Answered(1)) << c.name;
        EXPECT_EQ(answers, std::vector<std::string>{"<null>"}) << c.name;
        EXPECT_EQ(rt::StringToUtf8(runner->LastText.get()), "good") << c.name;
    }
}

// The engine's reason for each way a request fails reaches the runner's log line, with the
// address it asked (never its query, which may carry a digest), and the listener hears null.
TEST_F(WebRunner, AFailedRequestLogsTheEnginesReason)
{
    // The expired and other-host fixtures do have trusted authorities, so their requests fail on
    // the date or the host name and not on the signer.
    WebFixture stranger, expired, otherHost;
    ASSERT_TRUE(stranger.Start());
    ASSERT_TRUE(expired.Start(0, WebFixtureCertificate::Expired));
    ASSERT_TRUE(otherHost.Start(0, WebFixtureCertificate::OtherHost));
    // The stranger's authority alone is left out: its certificate is signed by an unknown one.
    host.Trust({&server, &expired, &otherHost});
    WebFixture gone;
    ASSERT_TRUE(gone.Start());
    const std::string refused = gone.Url("/gone");
    gone.Stop();
    // 120 bytes in 60 small parts. Both time-limit cases use this answer, and only the limit set
    // in the case decides which reason is logged.
    const WebFixtureResponse trickle{200, "OK", {}, std::vector<std::string>(60, "ab"), true, 1000, 0};
    const struct
    {
        const char* name;
        std::string url;
        WebFixtureResponse answer;
        WebRequestLimits limits;
        // Matched as a part of the log line. Some rows give only the ending, such as "(libcurl
        // error 7)", leaving the wording before it open.
        std::string reason;
    } cases[] = {
        {"HTTP 500", server.Url("/broken"), {500, "Internal Server Error", {}, {"error page"}, true, 0, 0}, {},
         "500: Internal Server Error"},
        {"connection refused", refused, JsonAnswer("{}"), {}, "(libcurl error 7)"},
        {"an unknown authority", stranger.Url("/tls"), JsonAnswer("{}"), {},
         "SSL certificate problem: unable to get local issuer certificate (libcurl error 60)"},
        {"an expired certificate", expired.Url("/tls"), JsonAnswer("{}"), {},
         "SSL certificate problem: certificate has expired (libcurl error 60)"},
        {"a certificate for another host", otherHost.Url("/tls"), JsonAnswer("{}"), {},
         "matches target host name '127.0.0.1' (libcurl error 60)"},
        {"the size limit", server.Url("/big"), JsonAnswer(std::string(1000, 'x')), {.maxBytes = 100},
         "Too large: 1000 bytes declared, more than 100 (size limit)"},
        {"the total time limit", server.Url("/trickle"), trickle, {.totalSeconds = 1},
         "Timed out: longer than 1 s in all (total time limit, libcurl error 28)"},
        {"the low-speed limit", server.Url("/trickle"), trickle, {.lowSpeedSeconds = 1},
         "(low-speed limit, libcurl error 28)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (WebFixture* fixture : {&server, &stranger, &expired, &otherHost})
            fixture->SetHandler([&c](const WebFixtureRequest&) { return c.answer; });
        // Set anew for each case, so a limit from the row before does not carry over.
        SetWebRequestLimits(c.limits);
        answers.clear();
        {
            // The lock is held only while the log is cleared or read, and is released before
            // frames are stepped and the runner logs.
            std::lock_guard<std::mutex> g(bridges.engine.lock);
            bridges.engine.logs.clear();
        }
        runner->Get(S(c.url.c_str()), Params({{"digest", "0123abcd"}}));
        ASSERT_TRUE(Answered(1));
        EXPECT_EQ(answers, std::vector<std::string>{"<null>"});
        std::vector<std::string> failed;
        {
            std::lock_guard<std::mutex> g(bridges.engine.lock);
            for (const std::string& line : bridges.engine.logs)
                if (line.rfind(WebRequestRunner::kFailedLine, 0) == 0)
                    failed.push_back(line);
        }
        // Exactly one failure line per request: a second one would mean the same failure was
        // reported twice.
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_NE(failed[0].find(c.reason), std::string::npos) << failed[0];
        EXPECT_NE(failed[0].find(c.url), std::string::npos) << failed[0];
        EXPECT_EQ(failed[0].find("0123abcd"), std::string::npos) << failed[0];
    }
    // Neither TearDown nor the host's destructor resets the limits, so the defaults are put back
    // here for later tests.
    SetWebRequestLimits(WebRequestLimits());
}

TEST_F(WebRunner, PostSendsTheMapAsFormFields)
{
    server.SetHandler([](const WebFixtureRequest&) { return JsonAnswer("posted"); });
    EXPECT_TRUE(runner->Post(S(server.Url("/form").c_str()), Params({{"a", "1"}, {"b", "x y"}})).is_null_ref());
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(answers, std::vector<std::string>{"posted"});
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "POST");
    // Form fields write a space as "+", while the query built for Get writes it as "%20".
    EXPECT_EQ(server.Requests()[0].body, "a=1&b=x+y");
}

TEST_F(WebRunner, CancelReleasesTheRequestAndAnswersNull)
{
    // The 2000 ms delay keeps the request in flight while it is cancelled, and "late" must not be
    // the answer heard.
    server.SetHandler([](const WebFixtureRequest&) { return JsonAnswer("late", 2000); });
    runner->Get(S(server.Url("/slow").c_str()), nullptr);
    // Get sets CurrentRequest before it returns. No frame has been stepped yet, so there is
    // already something to cancel.
    ASSERT_TRUE(runner->CurrentRequest);
    runner->CancelCurrent();
    ASSERT_TRUE(Answered(1));
    EXPECT_EQ(answers, std::vector<std::string>{"<null>"});
}

}  // namespace
