#pragma once
// What the project's bridges send to the scripts, as "<object>.<method>(<argument>)" lines: the
// messages are delivered as the player loop does, to receivers that journal them.

#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Classes/Olvex/ScriptReceivers.h"
#include "Tests/Classes/ShellTestSupport.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <string>
#include <vector>

class BridgeMessages : public ScriptReceivers
{
public:
    BridgeMessages()
    {
        EnsureScriptingEngine();
        AppShellDeliverScriptMessages(); // nothing left from another test
        SetScriptReceivers(this);
    }
    ~BridgeMessages() override { SetScriptReceivers(nullptr); }

    // Delivers what is queued and answers every line delivered so far.
    const std::vector<std::string>& Delivered()
    {
        AppShellDeliverScriptMessages();
        return m_Lines;
    }
    void Clear()
    {
        AppShellDeliverScriptMessages();
        m_Lines.clear();
    }

    GameObject* FindGameObject(const char* name) override
    {
        m_Target = name;
        return m_Sink.Get();
    }
    bool SendMessageToBehaviours(GameObject&, const char* method, rt::Object* argument) override
    {
        m_Lines.push_back(m_Target + "." + method + "(" + DescribeManaged(argument) + ")");
        return true;
    }
    void BroadcastToActiveGameObjects(const char*, rt::Object*) override {}
    bool InvokeStaticMethod(const char*, const char*, const char*) override { return false; }

private:
    ScriptedObject m_Sink{"BridgeMessageSink", false};
    std::string m_Target;
    std::vector<std::string> m_Lines;
};
