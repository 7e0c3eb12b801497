#include "Classes/Olvex/Web/iPhoneWWW.h"

#include "Runtime/Persistence/SerializedFile.h"
#include "Services/Files/FileSystem.h"
#include "Tests/Platform/Foundation/SettingsFolder.h"
#include "Tests/Services/Files/FileTestFolder.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Services/Memory/HeapBytesInUse.h"
#include "Tools/DataWriter/WebStreamWriter.h"
#include "Tools/WebFixture/WebFixture.h"

#include <gtest/gtest.h>

#include <limits>

#include <unistd.h>

namespace
{
class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallWebRequests();
        ASSERT_TRUE(m_Server.Start());
        SetWebRequestTrustedCertificates(m_Server.CertificateAuthorityPem());
    }
    void TearDown() override
    {
        for (WWW* request : m_Requests)
            request->Release();
        SetWebRequestTrustedCertificates(std::string());
        SetWebRequestLimits(WebRequestLimits());
    }

    WWW* Get(const std::string& url, const char* body = nullptr, int32_t length = -1)
    {
        WWW* request = WWW::Create(url.c_str(), reinterpret_cast<const uint8_t*>(body), length, WWWHeaders());
        m_Requests.push_back(request);
        return request;
    }

    // Polls as the player loop would, once per "frame".
    static bool WaitUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 2000; ++i)
        {
            UpdateWebStreams();
            if (condition())
                return true;
            usleep(5000);
        }
        return false;
    }
    static std::string Data(WWW* request)
    {
        request->LockPartialData();
        std::string data(reinterpret_cast<const char*>(request->GetData()), request->GetData() ? request->GetSize() : 0);
        request->UnlockPartialData();
        return data;
    }

    FileTestFolder m_Folder;
    WebFixture m_Server;
    std::vector<WWW*> m_Requests;
};

WebFixtureResponse Text(int status, const std::string& reason, std::vector<std::string> pieces, bool sendLength = true,
                        int delay = 0)
{
    WebFixtureResponse response;
    response.status = status;
    response.reason = reason;
    response.pieces = std::move(pieces);
    response.sendLength = sendLength;
    response.pieceDelayMs = delay;
    return response;
}

TEST_F(WebRequestTest, OnlyTheTrustedAuthorityPassesAndEveryRequestCarriesTheEngineVersion)
{
    m_Server.SetHandler([](const WebFixtureRequest&) { return Text(200, "OK", {"hello"}); });
    struct Case
    {
        const char* name;
        std::string authority;
        bool fails;
    } cases[] = {
        {"test authority", m_Server.CertificateAuthorityPem(), false},
        {"another authority", WebFixture::MakeUntrustedCertificateAuthorityPem(), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetWebRequestTrustedCertificates(c.authority);
        WWW* request = Get(m_Server.Url("/hello"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        const char* error = request->GetError();
        if (c.fails)
        {
            ASSERT_NE(error, nullptr);
            EXPECT_NE(std::string(error).find("libcurl error 60"), std::string::npos) << error;
        }
        else
        {
            EXPECT_EQ(error, nullptr) << error;
            EXPECT_EQ(Data(request), "hello");
            EXPECT_FLOAT_EQ(request->GetProgress(), 1.0f);
        }
    }
    const std::vector<WebFixtureRequest> seen = m_Server.Requests();
    ASSERT_EQ(seen.size(), 1u); // the untrusted handshake never sends a request
    EXPECT_EQ(seen[0].headers.at("x-olvex-version"), kEngineVersionString);
}

TEST_F(WebRequestTest, AnErrorStatusMarksTheRequestDoneBeforeTheBodyArrives)
{
    m_Server.SetHandler([](const WebFixtureRequest&) { return Text(404, "Not Found", {"missing", " page"}, true, 300); });
    WWW* request = Get(m_Server.Url("/nothing"));
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    ASSERT_NE(request->GetError(), nullptr);
    EXPECT_STREQ(request->GetError(), "404: Not Found");
    EXPECT_LT(Data(request).size(), std::string("missing page").size());
    EXPECT_NE(request->GetResponseHeaders().find("Status: HTTP/1.1 404 Not Found\n"), std::string::npos)
        << request->GetResponseHeaders();
    EXPECT_TRUE(WaitUntil([&] { return Data(request) == "missing page"; }));
}

TEST_F(WebRequestTest, ProgressIsZeroWithoutALengthAndOneWhenDone)
{
    m_Server.SetHandler([](const WebFixtureRequest&) { return Text(200, "OK", {"a", "b", "c"}, false, 150); });
    WWW* request = Get(m_Server.Url("/slow"));
    ASSERT_TRUE(WaitUntil([&] { return !Data(request).empty(); }));
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(request->GetProgress(), 0.0f);
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(Data(request), "abc");
}

// Before the first byte nothing says how fast the answer comes: the estimate is endless, then it
// follows the rate so far, and a finished request has nothing left.
TEST_F(WebRequestTest, TheRemainingTimeIsEndlessBeforeTheFirstByteAndZeroWhenDone)
{
    m_Server.SetHandler([](const WebFixtureRequest&) {
        WebFixtureResponse response = Text(200, "OK", {"ab", "cd"}, true, 200);
        response.headDelayMs = 200;
        return response;
    });
    WWW* request = Get(m_Server.Url("/late"));
    EXPECT_EQ(request->GetETA(), std::numeric_limits<double>::infinity());
    ASSERT_TRUE(WaitUntil([&] { return !Data(request).empty(); }));
    if (!request->IsDone())
    {
        const double eta = request->GetETA();
        EXPECT_GT(eta, 0.0);
        EXPECT_LT(eta, 60.0);
    }
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetETA(), 0.0);
    EXPECT_EQ(Data(request), "abcd");
}

TEST_F(WebRequestTest, CredentialsAnswerTheFirstChallengeOnlyAndKeepTheQuery)
{
    for (bool accept : {true, false})
    {
        SCOPED_TRACE(accept ? "accepted" : "refused");
        const size_t before = m_Server.Requests().size();
        m_Server.SetHandler([accept](const WebFixtureRequest& request) {
            if (accept && request.headers.count("authorization") &&
                request.headers.at("authorization") == "Basic dXNlcjpwYXNz") // user:pass
                return Text(200, "OK", {"secret"});
            WebFixtureResponse challenge = Text(401, "Unauthorized", {"no"});
            challenge.headers.push_back({"WWW-Authenticate", "Basic realm=\"olvex\""});
            return challenge;
        });
        std::string url = m_Server.Url("/secret?a=1&b=2");
        url.insert(url.find("//") + 2, "user:pass@");
        WWW* request = Get(url);
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone() && request->IsDataComplete(); }));
        const std::vector<WebFixtureRequest> seen = m_Server.Requests();
        ASSERT_EQ(seen.size() - before, 2u);
        EXPECT_EQ(seen[before].headers.count("authorization"), 0u);
        EXPECT_EQ(seen[before + 1].headers.count("authorization"), 1u);
        for (size_t i = before; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].target, "/secret?a=1&b=2");
        if (accept)
        {
            EXPECT_EQ(request->GetError(), nullptr);
            EXPECT_EQ(Data(request), "secret");
        }
        else
        {
            ASSERT_NE(request->GetError(), nullptr);
            EXPECT_STREQ(request->GetError(), "401: Unauthorized");
        }
    }
}

TEST_F(WebRequestTest, APostWithABodyPostsAndAnEmptyOneGoesAsAGet)
{
    m_Server.SetHandler([](const WebFixtureRequest&) { return Text(200, "OK", {"ok"}); });
    WWW* post = Get(m_Server.Url("/form"), "n1=v1&n2=v2", 11);
    WWW* empty = Get(m_Server.Url("/empty"), "", 0);
    ASSERT_TRUE(WaitUntil([&] { return post->IsDone() && empty->IsDone(); }));
    std::map<std::string, WebFixtureRequest> byTarget;
    for (const WebFixtureRequest& request : m_Server.Requests())
        byTarget[request.target] = request;
    EXPECT_EQ(byTarget["/form"].method, "POST");
    EXPECT_EQ(byTarget["/form"].body, "n1=v1&n2=v2");
    EXPECT_EQ(byTarget["/form"].headers["content-length"], "11");
    EXPECT_EQ(byTarget["/empty"].method, "GET");
}

TEST_F(WebRequestTest, AWebStreamResponseIsDoneOnceItsLevelsAreReady)
{
    std::vector<WebStreamFile> files = {{"CAB-77", std::vector<uint8_t>(200000, 7)}, {"tail", std::vector<uint8_t>(1000, 9)}};
    WebStreamOptions options;
    options.compressed = false;
    options.levelEnds = {1000, static_cast<uint32_t>(BuildWebStreamPayload(files).size())};
    options.levelsBeforeStart = 1;
    const std::vector<uint8_t> stream = WriteWebStream(files, options);
    const std::string bytes(stream.begin(), stream.end());
    // The first level arrives at once; the rest only after a pause.
    m_Server.SetHandler([&bytes](const WebFixtureRequest&) {
        return Text(200, "OK", {bytes.substr(0, 140000), bytes.substr(140000)}, true, 600);
    });
    WWW* request = Get(m_Server.Url("/bundle"));
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_FALSE(request->IsDownloadFinished());
    ASSERT_NE(request->GetWebStream(), nullptr);
    EXPECT_EQ(request->GetWebStream()->GetDirectory(), "mem:/CAB-77");
    ASSERT_TRUE(WaitUntil([&] { return request->IsDownloadFinished(); }));
    request->WaitForWebStream();
    EXPECT_EQ(request->GetError(), nullptr);
    EXPECT_EQ(GetFileLength("mem:/CAB-77/tail"), 1000u);
}

// A declared length is a hint: a server that claims far more than it sends (under a size limit
// above the claim) gets its bytes delivered and costs no more than a few MiB of room ahead of them.
TEST_F(WebRequestTest, ADeclaredLengthFarBeyondTheBytesReservesOnlyAFewMiB)
{
    WebRequestLimits limits;
    limits.maxBytes = UINT64_MAX;
    SetWebRequestLimits(limits);
    const struct
    {
        const char* name;
        const char* contentLength;
    } cases[] = {
        {"a hundred terabytes", "100000000000000"},
        {"one gibibyte", "1073741824"},
        {"past 64 bits", "18446744073709551616"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Server.SetHandler([&c](const WebFixtureRequest&) {
            WebFixtureResponse response = Text(200, "OK", {"0123456789"}, false);
            response.headers.push_back({"Content-Length", c.contentLength});
            return response;
        });
        const size_t before = HeapBytesInUse();
        WWW* request = Get(m_Server.Url("/huge"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(Data(request), "0123456789");
        // The request is still alive, so whatever it reserved is still held.
        const size_t after = HeapBytesInUse();
        EXPECT_LT(after > before ? after - before : 0, size_t(16) << 20);
    }
}

TEST_F(WebRequestTest, RedirectsAreFollowedToTheAnswerTheyLeadTo)
{
    for (int status : {301, 302, 303, 307, 308})
    {
        SCOPED_TRACE(status);
        const size_t before = m_Server.Requests().size();
        m_Server.SetHandler([status](const WebFixtureRequest& request) {
            if (request.target == "/start")
            {
                WebFixtureResponse moved = Text(status, "Moved", {"moved body"});
                moved.headers.push_back({"Location", "/middle"});
                return moved;
            }
            if (request.target == "/middle")
            {
                WebFixtureResponse moved = Text(302, "Found", {"second hop"});
                moved.headers.push_back({"Location", "/final?x=1"});
                return moved;
            }
            WebFixtureResponse answer = Text(200, "OK", {"the ", "answer"});
            answer.headers.push_back({"X-Hop", "final"});
            return answer;
        });
        WWW* request = Get(m_Server.Url("/start"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->GetError(), nullptr) << request->GetError();
        EXPECT_EQ(Data(request), "the answer");
        const std::string headers = request->GetResponseHeaders();
        EXPECT_EQ(headers.rfind("Status: HTTP/1.1 200 OK\n", 0), 0u) << headers;
        EXPECT_NE(headers.find("X-Hop: final\n"), std::string::npos) << headers;
        EXPECT_EQ(headers.find("Location"), std::string::npos) << headers;
        EXPECT_EQ(m_Server.Requests().size() - before, 3u);
    }
}

TEST_F(WebRequestTest, ARedirectLoopEndsWithAnErrorAfterTheSetNumberOfHops)
{
    m_Server.SetHandler([](const WebFixtureRequest& request) {
        WebFixtureResponse moved = Text(302, "Found", {});
        moved.headers.push_back({"Location", request.target == "/a" ? "/b" : "/a"});
        return moved;
    });
    const struct
    {
        const char* name;
        int maxRedirects; // -1: the default
        size_t requests;
    } cases[] = {
        {"three hops", 3, 4},
        {"no redirect allowed", 0, 1},
        {"the default", -1, size_t(WebRequestLimits().maxRedirects) + 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebRequestLimits limits;
        if (c.maxRedirects >= 0)
            limits.maxRedirects = c.maxRedirects;
        SetWebRequestLimits(limits);
        const size_t before = m_Server.Requests().size();
        WWW* request = Get(m_Server.Url("/a"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone() && request->IsDataComplete(); }));
        ASSERT_NE(request->GetError(), nullptr);
        EXPECT_NE(std::string(request->GetError()).find("redirect"), std::string::npos) << request->GetError();
        EXPECT_EQ(m_Server.Requests().size() - before, c.requests);
    }
}

// Each hostile server ends the request with the limit it ran into; tests use short limits.
TEST_F(WebRequestTest, AServerThatStallsEndsTheRequestWithTheLimitItHit)
{
    WebRequestLimits limits;
    limits.connectTimeoutSeconds = 1;
    limits.lowSpeedBytesPerSecond = 1;
    limits.lowSpeedSeconds = 2;
    SetWebRequestLimits(limits);
    const struct
    {
        const char* name;
        bool silent;      // takes the connection and never completes the handshake
        int headDelayMs;  // answers nothing after the handshake
        int byteDelayMs;  // trickles the body a byte at a time
        const char* limit;
    } cases[] = {
        {"accepts and never answers", true, 0, 0, "no connection within 1 s (connect limit"},
        {"never sends a status line", false, 60000, 0, "below 1 byte/s for 2 s (low-speed limit"},
        {"a byte every 2 s", false, 0, 2000, "below 1 byte/s for 2 s (low-speed limit"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Server.SetSilent(c.silent);
        m_Server.SetHandler([&c](const WebFixtureRequest&) {
            WebFixtureResponse response = Text(200, "OK", {"a", "b", "c", "d", "e", "f", "g", "h"}, true, c.byteDelayMs);
            response.headDelayMs = c.headDelayMs;
            return response;
        });
        WWW* request = Get(m_Server.Url("/stall"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        ASSERT_NE(request->GetError(), nullptr);
        const std::string error = request->GetError();
        EXPECT_NE(error.find("Timed out"), std::string::npos) << error;
        EXPECT_NE(error.find(c.limit), std::string::npos) << error;
        EXPECT_LT(Data(request).size(), 8u);
    }
}

// An answer that would never end, or would fill the memory, ends with the limit it ran into:
// the size limit (8 MiB by default) for a body declared or grown past it, the total time for a
// trickle that keeps above the low-speed limit (short here; 300 s by default).
TEST_F(WebRequestTest, AnAnswerTooLargeOrTooLongEndsWithTheLimitItHit)
{
    const std::string mebibyte(1u << 20, 'x');
    const struct
    {
        const char* name;
        WebFixtureResponse response;
        const char* contentLength; // null: the fixture's own (or none)
        int totalSeconds;          // 0: the default
        std::string error;
    } cases[] = {
        {"a 2 GB Content-Length", Text(200, "OK", {"0123456789"}, false), "2147483648", 0,
         "Too large: 2147483648 bytes declared, more than 8388608 (size limit)"},
        {"a Content-Length past 64 bits", Text(200, "OK", {"0123456789"}, false), "18446744073709551616", 0,
         "Too large: 18446744073709551615 bytes declared, more than 8388608 (size limit)"},
        {"an endless body", Text(200, "OK", {mebibyte}, false), nullptr, 0,
         "Too large: more than 8388608 bytes (size limit)"},
        {"2 bytes a second", Text(200, "OK", std::vector<std::string>(30, "ab"), true, 1000), nullptr, 1,
         "Timed out: longer than 1 s in all (total time limit, libcurl error 28)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        WebRequestLimits limits;
        if (c.totalSeconds != 0)
            limits.totalSeconds = c.totalSeconds;
        SetWebRequestLimits(limits);
        m_Server.SetHandler([&c](const WebFixtureRequest&) {
            WebFixtureResponse response = c.response;
            response.endless = response.pieces.size() == 1 && response.pieces[0].size() == (1u << 20);
            if (c.contentLength != nullptr)
                response.headers.push_back({"Content-Length", c.contentLength});
            return response;
        });
        WWW* request = Get(m_Server.Url("/hostile"));
        EXPECT_TRUE(WaitUntil([&] { return request->IsDone() && request->IsDataComplete(); }));
        const char* error = request->GetError();
        EXPECT_EQ(std::string(error != nullptr ? error : "(none)"), c.error);
        EXPECT_LE(Data(request).size(), limits.maxBytes);
        request->Cancel();
    }
}

// The size, total-time and low-speed limits are settings (environment over the settings file); a
// value that is not a whole number from 1 up is reported and leaves the default.
TEST_F(WebRequestTest, TheSizeTimeAndLowSpeedLimitsAreSettings)
{
    const WebRequestLimits defaults;
    const int rate = defaults.lowSpeedBytesPerSecond, slow = defaults.lowSpeedSeconds;
    const struct
    {
        const char* name;
        bool withFile;
        const char* size; // environment; null: unset
        const char* time;
        const char* lowSpeed;
        const char* lowSpeedTime;
        uint64_t maxBytes;
        int totalSeconds;
        int lowSpeedBytesPerSecond;
        int lowSpeedSeconds;
        const char* logged; // null: nothing
    } cases[] = {
        {"nothing set", false, nullptr, nullptr, nullptr, nullptr, defaults.maxBytes, defaults.totalSeconds, rate, slow,
         nullptr},
        {"the file", true, nullptr, nullptr, nullptr, nullptr, 1000, 7, 10, 3, nullptr},
        {"the environment over the file", true, "1500", "9", "20", "4", 1500, 9, 20, 4, nullptr},
        {"no number", false, "8M", nullptr, nullptr, nullptr, defaults.maxBytes, defaults.totalSeconds, rate, slow,
         "web_size_limit"},
        {"zero seconds", false, nullptr, "0", nullptr, nullptr, defaults.maxBytes, defaults.totalSeconds, rate, slow,
         "web_time_limit"},
        {"negative bytes", false, "-5", nullptr, nullptr, nullptr, defaults.maxBytes, defaults.totalSeconds, rate, slow,
         "web_size_limit"},
        {"past 64 bits", false, "18446744073709551616", nullptr, nullptr, nullptr, defaults.maxBytes,
         defaults.totalSeconds, rate, slow, "web_size_limit"},
        {"no low-speed rate", false, nullptr, nullptr, "fast", nullptr, defaults.maxBytes, defaults.totalSeconds, rate,
         slow, "web_low_speed_limit"},
        {"zero low-speed seconds", false, nullptr, nullptr, nullptr, "0", defaults.maxBytes, defaults.totalSeconds,
         rate, slow, "web_low_speed_time"},
        {"low-speed seconds past 32 bits", false, nullptr, nullptr, nullptr, "2147483648", defaults.maxBytes,
         defaults.totalSeconds, rate, slow, "web_low_speed_time"},
    };
    const std::string body(1200, 'b');
    m_Server.SetHandler([&body](const WebFixtureRequest&) { return Text(200, "OK", {body}); });
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SettingsFolder prefs(c.withFile ? "web_size_limit = 1000\nweb_time_limit = 7\n"
                                          "web_low_speed_limit = 10\nweb_low_speed_time = 3\n"
                                        : nullptr);
        prefs.environment.Set("OLVEX_WEB_SIZE_LIMIT", c.size);
        prefs.environment.Set("OLVEX_WEB_TIME_LIMIT", c.time);
        prefs.environment.Set("OLVEX_WEB_LOW_SPEED_LIMIT", c.lowSpeed);
        prefs.environment.Set("OLVEX_WEB_LOW_SPEED_TIME", c.lowSpeedTime);
        SetWebRequestLimits(WebRequestLimits());
        LogCapture log;
        ApplyWebRequestLimitsFromSettings();
        const WebRequestLimits applied = GetWebRequestLimits();
        EXPECT_EQ(applied.maxBytes, c.maxBytes);
        EXPECT_EQ(applied.totalSeconds, c.totalSeconds);
        EXPECT_EQ(applied.lowSpeedBytesPerSecond, c.lowSpeedBytesPerSecond);
        EXPECT_EQ(applied.lowSpeedSeconds, c.lowSpeedSeconds);
        if (c.logged != nullptr)
        {
            EXPECT_NE(log.All().find(c.logged), std::string::npos) << log.All();
        }
        else
        {
            EXPECT_EQ(log.All(), "");
        }
        // The limit read is the one a request runs under.
        WWW* request = Get(m_Server.Url("/body"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone() && request->IsDataComplete(); }));
        EXPECT_EQ(request->GetError() != nullptr, c.maxBytes < body.size()) << request->GetError();
    }
}

// A server trickling its answer at 2 bytes a second is given up on by the low-speed limit, not
// kept for the total limit's 300 s: the default rate, with the limit's time shortened through its
// setting so the test need not wait the default's seconds.
TEST_F(WebRequestTest, ATrickleOfTwoBytesASecondEndsByTheLowSpeedLimit)
{
    SettingsFolder prefs(nullptr);
    prefs.environment.Set("OLVEX_WEB_LOW_SPEED_TIME", "2");
    ApplyWebRequestLimitsFromSettings();
    const WebRequestLimits defaults;
    ASSERT_EQ(GetWebRequestLimits().totalSeconds, defaults.totalSeconds);
    for (const bool sendLength : {true, false})
    {
        SCOPED_TRACE(sendLength ? "a declared length" : "no length");
        m_Server.SetHandler([sendLength](const WebFixtureRequest&) {
            return Text(200, "OK", std::vector<std::string>(60, "ab"), sendLength, 1000);
        });
        WWW* request = Get(m_Server.Url("/trickle"));
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone() && request->IsDataComplete(); }));
        const char* error = request->GetError();
        EXPECT_EQ(std::string(error != nullptr ? error : "(none)"),
                  "Timed out: below " + std::to_string(defaults.lowSpeedBytesPerSecond) +
                      " byte/s for 2 s (low-speed limit, libcurl error 28)");
        EXPECT_LT(Data(request).size(), 120u) << "the trickle's whole body did not come";
    }
}

TEST_F(WebRequestTest, CancelEndsAStalledRequestAtOnceWithoutWaitingForItsLimit)
{
    for (bool silent : {true, false})
    {
        SCOPED_TRACE(silent ? "no handshake" : "no status line");
        m_Server.SetSilent(silent);
        m_Server.SetHandler([](const WebFixtureRequest&) {
            WebFixtureResponse response = Text(200, "OK", {"late"});
            response.headDelayMs = 60000;
            return response;
        });
        WWW* request = Get(m_Server.Url("/stall"));
        usleep(200000);
        EXPECT_FALSE(request->IsDone());
        request->Cancel();
        // Far shorter than the default limits (30 s to connect, 20 s below 64 bytes a second).
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(Data(request), "");
    }
}
} // namespace
