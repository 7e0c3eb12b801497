#pragma once
// Test doubles for the shell: an engine that records the entry points the controller calls
// and runs the shell's per-frame deliveries the way the player loop does; receivers that
// record what reaches the scripts; and a scene object whose script behaviour is a managed
// probe journalling the messages it receives.

#include "Classes/Olvex/ScriptReceivers.h"
#include "Classes/Olvex/ShellEngine.h"

#include <functional>
#include <string>
#include <vector>

class GameObject;

class FakeShellEngine : public ShellEngine
{
public:
    std::vector<std::string> calls;
    int backgroundBehavior = 0;
    int targetFrameRate = -1;
    int frames = 0;
    bool paused = false;
    bool pausingNoted = false;
    bool resumedNoted = false;
    // Runs at the start of every frame (the test looks at the shell as the frame sees it).
    std::function<void()> onFrame;

    void ParseCommandLine(int argc, char** argv) override;
    void InitNoGraphics(const std::string& bundlePath) override;
    void InitGraphics() override { calls.push_back("InitGraphics"); }
    // Runs inside the first scene's start (the test plays the load's waits there).
    std::function<void()> onStartPlayer;
    void StartPlayer() override
    {
        calls.push_back("StartPlayer");
        if (onStartPlayer)
            onStartPlayer();
    }
    void BeginFrame() override {}
    // Delivers the pending shell events and the script messages, as the player loop does.
    void RunFrame() override;
    void RenderSceneOnly() override { calls.push_back("RenderSceneOnly"); }
    void RepaintHook() override {}
    void SetFocus(bool focused) override { calls.push_back(focused ? "Focus(true)" : "Focus(false)"); }
    void SetPaused(bool value) override;
    bool IsPaused() override { return paused; }
    void NotePausing() override;
    void NoteResumed() override;
    void FinishMovie() override {}
    void Cleanup() override { calls.push_back("Cleanup"); }
    int BackgroundBehavior() override { return backgroundBehavior; }
    int TargetFrameRate() override { return targetFrameRate; }

    int Count(const std::string& call) const;
};

// What reached the scripts, as "<object or *>.<method>(<argument>)" lines, per frame.
std::vector<std::string>& ScriptJournal();
// The journal as one text, frames separated by " | " (a frame with nothing is left out).
std::string ScriptJournalByFrame();
void ClearScriptJournal();

// Receivers that journal broadcasts and static calls instead of reaching scripts.
class RecordingReceivers : public ScriptReceivers
{
public:
    GameObject* FindGameObject(const char*) override { return nullptr; }
    bool SendMessageToBehaviours(GameObject&, const char*, rt::Object*) override { return false; }
    void BroadcastToActiveGameObjects(const char* methodName, rt::Object* argument) override;
    bool InvokeStaticMethod(const char* namespaze, const char* className, const char* methodName) override;
};

// An active game object with a transform and a script behaviour whose managed object is a
// probe with "Callback(String)", "OnApplicationPause(Boolean)", "Receive(Object)", "Ping()"
// and "Echo(String)" (which also queues "Callback" with its text to its own object); each
// writes "<game object>.<method>(<argument>)" into the journal.
class ScriptedObject
{
public:
    explicit ScriptedObject(const char* name, bool withProbe = true);
    ~ScriptedObject();
    ScriptedObject(const ScriptedObject&) = delete;
    ScriptedObject& operator=(const ScriptedObject&) = delete;
    GameObject* Get() const { return m_GameObject; }

private:
    GameObject* m_GameObject;
};

// A managed value as text: null, "text", 5, 1.5, true, [a, b].
std::string DescribeManaged(rt::Object* value);
