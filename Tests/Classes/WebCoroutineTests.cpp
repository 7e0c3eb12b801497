// A script coroutine that yields a web request resumes once the request is done, against the
// HTTPS fixture.

#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tools/WebFixture/WebFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace WebCoroutineFixtures
{
std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

class Downloader : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(Downloader, OlvexEngine::ScriptBehaviour)
public:
    rt::Enumerator Fetch()
    {
        rt::Ref<rt::Object> request = awaited;
        Calls().push_back("asked");
        co_yield request.get();
        Calls().push_back("resumed");
    }
    static inline rt::Object* awaited = nullptr;
};

OLX_REGISTER(Downloader, "ShellTests", "ShellTests.dll")
{
    c.method("Fetch", &Downloader::Fetch);
}
} // namespace WebCoroutineFixtures

namespace
{
using WebCoroutineFixtures::Calls;

TEST(WebCoroutines, ACoroutineYieldingARequestResumesOnceItIsDone)
{
    EnsureScriptingEngine();
    RegisterWebRequestInternalCalls();
    InstallWebRequests();
    ScopedScriptingManager manager({"OlvexEngine.dll", "ShellTests.dll"});
    DelayedCallManager* calls = NewEngineObject<DelayedCallManager>(0, kMemBaseObject);
    SetGameManagerAt(kDelayedCallManagerSlot, calls);
    DelayedCallTestClock clock;
    SetDelayedCallTimeSource(&clock);
    WebFixture server;
    ASSERT_TRUE(server.Start());
    SetWebRequestTrustedCertificates(server.CertificateAuthorityPem());
    server.SetHandler([](const WebFixtureRequest&) { return WebFixtureResponse{200, "OK", {}, {"a", "b"}, true, 300}; });
    Calls().clear();

    rt::Ref<OlvexEngine::WWW> request(rt::New<OlvexEngine::WWW>(rt::NewStringUtf8(server.Url("/data").c_str())));
    GameObject& go = CreateGameObjectFromScript("downloader");
    ScriptBehaviour* behaviour = AddScriptBehaviour(go, WebCoroutineFixtures::Downloader::StaticClass());
    WebCoroutineFixtures::Downloader::awaited = request.get();
    behaviour->StartCoroutineByName("Fetch", nullptr);
    WebCoroutineFixtures::Downloader::awaited = nullptr;
    EXPECT_EQ(Calls(), (std::vector<std::string>{"asked"}));

    int framesWhileWaiting = 0;
    for (int i = 0; i < 500 && Calls().size() < 2; ++i)
    {
        const bool doneBefore = request->get_isDone();
        ScriptApi::CollectGarbage();
        ++clock.frame;
        clock.time += 1.0 / 30.0;
        calls->Update(kDelayedCallStartOfFrame);
        calls->Update(kDelayedCallUpdate);
        calls->Update(kDelayedCallEndOfFrame);
        // It resumes in the first frame that finds the request done, never before.
        EXPECT_EQ(Calls().size() == 2, doneBefore || request->get_isDone()) << "frame " << i;
        framesWhileWaiting += Calls().size() < 2;
        usleep(10000);
    }
    EXPECT_EQ(Calls(), (std::vector<std::string>{"asked", "resumed"}));
    EXPECT_GT(framesWhileWaiting, 5) << "the body arrives in delayed pieces";
    EXPECT_EQ(rt::StringToUtf8(request->get_text().get()), "ab");
    EXPECT_EQ(calls->GetQueueSize(), 0u) << "the poll ended with the wait";
    request->Dispose();

    DestroyObjectImmediateChecked(&go, 0);
    SetWebRequestTrustedCertificates(std::string());
    SetDelayedCallTimeSource(nullptr);
    SetGameManagerAt(kDelayedCallManagerSlot, nullptr);
    DestroyObjectNow(calls);
}
} // namespace
