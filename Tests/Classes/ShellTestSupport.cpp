#include "Tests/Classes/ShellTestSupport.h"

#include "Classes/Olvex/ScriptMessageQueue.h"
#include "Classes/Olvex/ShellEvents.h"
#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Persistence/ScriptGameObjectHelpers.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptWrappers.h"
#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include <sstream>
#include <utility>

namespace
{
struct JournalEntry
{
    int frame;
    std::string text;
};
std::vector<JournalEntry> g_Entries;
std::vector<std::string> g_Lines;
int g_Frame = 0;

void Journal(const std::string& text)
{
    g_Entries.push_back({g_Frame, text});
    g_Lines.push_back(text);
}
} // namespace

void FakeShellEngine::ParseCommandLine(int argc, char**)
{
    calls.push_back("ParseCommandLine(" + std::to_string(argc) + ")");
}

void FakeShellEngine::InitNoGraphics(const std::string&)
{
    calls.push_back("InitNoGraphics");
}

void FakeShellEngine::RunFrame()
{
    if (onFrame)
        onFrame();
    ++frames;
    g_Frame = frames;
    calls.push_back("Frame");
    DeliverDeferredShellEvents();
    AppShellDeliverScriptMessages();
}

void FakeShellEngine::SetPaused(bool value)
{
    paused = value;
    calls.push_back(value ? "Paused(true)" : "Paused(false)");
}

void FakeShellEngine::NotePausing()
{
    NotePendingShellEvent(PendingShellEvent::Pausing);
}

void FakeShellEngine::NoteResumed()
{
    NotePendingShellEvent(PendingShellEvent::Resuming);
}

int FakeShellEngine::Count(const std::string& call) const
{
    int n = 0;
    for (const std::string& c : calls)
        n += c == call ? 1 : 0;
    return n;
}

std::vector<std::string>& ScriptJournal()
{
    return g_Lines;
}

std::string ScriptJournalByFrame()
{
    std::string text;
    int frame = -1;
    for (const JournalEntry& entry : g_Entries)
    {
        if (entry.frame != frame)
        {
            if (!text.empty())
                text += " | ";
            text += "frame " + std::to_string(entry.frame) + ": ";
            frame = entry.frame;
        }
        else
        {
            text += ", ";
        }
        text += entry.text;
    }
    return text;
}

void ClearScriptJournal()
{
    g_Entries.clear();
    g_Lines.clear();
    g_Frame = 0;
}

void RecordingReceivers::BroadcastToActiveGameObjects(const char* methodName, rt::Object* argument)
{
    Journal(std::string("*.") + methodName + "(" + DescribeManaged(argument) + ")");
}

bool RecordingReceivers::InvokeStaticMethod(const char* namespaze, const char* className, const char* methodName)
{
    Journal(std::string(namespaze) + "." + className + "." + methodName + "()");
    return true;
}

std::string DescribeManaged(rt::Object* value)
{
    if (value == nullptr)
        return "null";
    const rt::ClassRecord* klass = value->klass_;
    if (klass == rt::ClassOf<rt::String>())
        return "\"" + rt::StringToUtf8(static_cast<rt::String*>(value)) + "\"";
    if (klass == rt::ClassOf<int32_t>())
        return std::to_string(rt::Unbox<int32_t>(value));
    if (klass == rt::ClassOf<bool>())
        return rt::Unbox<bool>(value) ? "true" : "false";
    if (klass == rt::ClassOf<float>())
    {
        std::ostringstream out;
        out << rt::Unbox<float>(value);
        return out.str();
    }
    if (klass->rank == 1)
    {
        rt::ArrayBase* array = static_cast<rt::ArrayBase*>(value);
        std::string text = "[";
        for (int32_t i = 0; i < array->Length(); ++i)
            text += (i > 0 ? ", " : "") + DescribeManaged(array->GetReference(i));
        return text + "]";
    }
    return klass->FullName();
}

namespace ShellFixtures
{
using rt::Ref;

// The managed side of a test script behaviour.
class ShellProbe : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(ShellProbe, OlvexEngine::ScriptBehaviour)

    std::string Owner() const
    {
        const ::Component* component = static_cast<const ::Component*>(m_CachedPtr);
        return component->GetGameObjectPtr()->GetObjectName();
    }
    void Callback(Ref<rt::String> text) { Journal(Owner() + ".Callback(" + DescribeManaged(text.get()) + ")"); }
    void OnApplicationPause(bool paused)
    {
        Journal(Owner() + ".OnApplicationPause(" + (paused ? "true" : "false") + ")");
    }
    void Receive(Ref<rt::Object> value) { Journal(Owner() + ".Receive(" + DescribeManaged(value.get()) + ")"); }
    void Ping() { Journal(Owner() + ".Ping()"); }
    // Queues a message back to its own object while the queue is being delivered.
    void Echo(Ref<rt::String> text)
    {
        Journal(Owner() + ".Echo(" + DescribeManaged(text.get()) + ")");
        AppShellQueueScriptMessage(Owner().c_str(), "Callback", rt::StringToUtf8(text.get()).c_str());
    }
};

OLX_REGISTER(ShellProbe, "ShellTests", "ShellTests.dll")
{
    c.method("Callback", &ShellProbe::Callback);
    c.method("OnApplicationPause", &ShellProbe::OnApplicationPause);
    c.method("Receive", &ShellProbe::Receive);
    c.method("Ping", &ShellProbe::Ping);
    c.method("Echo", &ShellProbe::Echo);
}
} // namespace ShellFixtures

ScriptedObject::ScriptedObject(const char* name, bool withProbe)
{
    m_GameObject = &CreateGameObjectFromScript(name);
    if (withProbe)
        AddScriptBehaviour(*m_GameObject, ShellFixtures::ShellProbe::StaticClass());
}

ScriptedObject::~ScriptedObject()
{
    DestroyObjectImmediateChecked(m_GameObject, 0);
}
