#include "Tests/Runtime/Scripting/ScriptingTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/ScriptingHarness.h"
#include "Runtime/Scripting/ScriptBehaviour.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Services/Threads/Threads.h"
#include "Services/Utility/StartupShutdown.h"

#include <gtest/gtest.h>

OLX_REGISTER_NAMED(TestEngine::StateMachineBehaviour, "StateMachineBehaviour", "OlvexEngine", rt::kEngineImageName)
{
}

namespace
{
bool s_Ready = false;

struct Environment : ::testing::Environment
{
    void SetUp() override { EnsureScriptingEngine(); }
};
::testing::Environment* const s_Environment = ::testing::AddGlobalTestEnvironment(new Environment);

EntryLog* s_ActiveLog = nullptr;

void Record(const char* message, const char* file, int line, int modeFlags, int instanceId)
{
    if (s_ActiveLog != nullptr)
        s_ActiveLog->entries.push_back(LoggedEntry{message, file != nullptr ? file : "", line, modeFlags, instanceId});
}

void PreprocessHook(std::string* message, std::string*, std::string*, int, std::string* file, int* line,
                    int modeFlags, int instanceId)
{
    Record(message->c_str(), file->c_str(), *line, modeFlags, instanceId);
}

void ExceptionWriter(const char* message, const char*, const char*, int, const char* file, int line, int modeFlags,
                     int instanceId, int, void*)
{
    Record(message, file, line, modeFlags, instanceId);
}

int SwallowConsole(int, const char*, va_list)
{
    return 0;
}
} // namespace

void EnsureScriptingEngine()
{
    if (s_Ready)
        return;
    s_Ready = true;
    StartScriptingWithoutPlayer();
}

void DestroyLoadedObjects(const std::vector<InstanceID>& ids)
{
    for (InstanceID id : ids)
        if (Object* object = FindLoadedObject(id))
            DestroyObjectImmediateChecked(object, 0);
}

ScriptBehaviour* AddScriptBehaviour(GameObject& go, ScriptClass klass, bool enabled)
{
    auto* behaviour = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    behaviour->SetClass(klass, nullptr);
    if (!enabled)
        behaviour->ApplyEnabled(false);
    go.AddComponentInternal(behaviour);
    return behaviour;
}

ScopedScriptingManager::ScopedScriptingManager(std::vector<std::string> names)
{
    m_Manager = NewEngineObject<ScriptAssemblyManager>(2, kMemBaseObject);
    m_Manager->m_AssemblyNames = std::move(names);
    SetGameManagerAt(kScriptAssemblyManagerSlot, m_Manager);
    m_Manager->AwakeAfterLoad(0);
}

ScopedScriptingManager::~ScopedScriptingManager()
{
    SetGameManagerAt(kScriptAssemblyManagerSlot, nullptr);
    DestroyObjectNow(m_Manager);
}

EntryLog::EntryLog() : m_Previous(s_ActiveLog)
{
    s_ActiveLog = this;
    SetLogPreprocessHook(&PreprocessHook);
    SetManagedExceptionLogWriter(&ExceptionWriter);
    SetConsolePrintHook(&SwallowConsole);
}

EntryLog::~EntryLog()
{
    s_ActiveLog = m_Previous;
    if (m_Previous != nullptr)
    {
        SetLogPreprocessHook(&PreprocessHook);
        return;
    }
    SetConsolePrintHook(nullptr);
    SetManagedExceptionLogWriter(nullptr);
    SetLogPreprocessHook(nullptr);
}

int EntryLog::Count(const std::string& text) const
{
    int count = 0;
    for (const LoggedEntry& entry : entries)
        count += entry.message.find(text) != std::string::npos ? 1 : 0;
    return count;
}
