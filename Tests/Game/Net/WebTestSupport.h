#pragma once
// A script component host for the game's web tests: the engine's web requests installed and
// trusting the HTTPS fixtures' authorities, a delayed-call manager whose frames the test steps
// (coroutines resume there), and a game object carrying the components under test.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

#include "Classes/Olvex/Web/iPhoneWWW.h"
#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"
#include "Tools/WebFixture/WebFixture.h"

namespace net_test {

class WebHost
{
public:
    WebHost()
    {
        EnsureScriptingEngine();
        RegisterObjectInternalCalls();
        RegisterApplicationInternalCalls();
        RegisterScriptSupportInternalCalls();
        RegisterWebRequestInternalCalls();
        InstallWebRequests();
        m_Calls = NewEngineObject<DelayedCallManager>(0, kMemBaseObject);
        SetGameManagerAt(kDelayedCallManagerSlot, m_Calls);
        SetDelayedCallTimeSource(&m_Clock);
    }
    ~WebHost()
    {
        for (InstanceID id : m_Objects)
            if (::Object* object = FindLoadedObject(id))
                DestroyObjectImmediateChecked(object, 0);
        SetWebRequestTrustedCertificates(std::string());
        SetDelayedCallTimeSource(nullptr);
        SetGameManagerAt(kDelayedCallManagerSlot, nullptr);
        DestroyObjectNow(m_Calls);
    }
    // Every request trusts these fixtures (one authority each, joined).
    void Trust(const std::vector<const WebFixture*>& servers)
    {
        std::string pem;
        for (const WebFixture* s : servers)
            pem += s->CertificateAuthorityPem();
        SetWebRequestTrustedCertificates(pem);
    }
    // A new game object with the component, woken (its start comes with the first Step).
    ScriptBehaviour* Add(ScriptClass klass, const char* name = "Host")
    {
        ::GameObject& go = CreateGameObjectFromScript(name);
        m_Objects.push_back(go.GetInstanceID());
        return AddScriptBehaviour(go, klass);
    }
    // One engine frame of delayed calls (starts, coroutines, invokes), 1/30 s later.
    void Step()
    {
        ScriptApi::CollectGarbage();
        ++m_Clock.frame;
        m_Clock.time += 1.0 / 30.0;
        m_Calls->Update(kDelayedCallStartOfFrame);
        m_Calls->Update(kDelayedCallUpdate);
        m_Calls->Update(kDelayedCallEndOfFrame);
    }
    // Steps frames (with a short real pause each) until `done` holds or about `ms` ms passed.
    template <class F>
    bool StepUntil(F done, int ms = 10000)
    {
        for (int waited = 0; !done(); waited += 5)
        {
            if (waited > ms)
                return false;
            Step();
            usleep(5000);
        }
        return true;
    }

private:
    EntryLog m_Log;
    ScopedScriptingManager m_Manager;
    DelayedCallManager* m_Calls = nullptr;
    DelayedCallTestClock m_Clock;
    std::vector<InstanceID> m_Objects;
};

// A JSON answer with status 200.
inline WebFixtureResponse JsonAnswer(const std::string& body, int delayMs = 0)
{
    return WebFixtureResponse{200, "OK", {{"Content-Type", "application/json"}}, {body}, true, 0, delayMs};
}

}  // namespace net_test
