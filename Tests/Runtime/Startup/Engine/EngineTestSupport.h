#pragma once
// The engine as InitializeEngine and InitializeEngineGraphics bring it up, once per test
// process, with one extra class: a behaviour (class id of Animation) that counts its updates
// and answers the application messages, and an audio module that records what the player asks
// of it.

#include "Runtime/Objects/GameObjects/Behaviour.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"

#include <string>
#include <vector>

class CountingBehaviour : public Behaviour
{
public:
    static constexpr int kClassID = kClassID_Animation;
    CountingBehaviour(int label, ObjectCreationMode mode) : Behaviour(label, mode) { m_Node.owner = this; }
    ~CountingBehaviour() override { m_Node.Unlink(); }
    int ClassIDOfInstance() const override { return kClassID; }
    void Update() override { ++updates; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { m_Node.Unlink(); }

    int updates = 0;
    // "quit" and "focus:<0|1>", in the order they arrived.
    std::vector<std::string> messages;
    // Cancels the quit request when "OnApplicationQuit" arrives.
    bool cancelQuit = false;

private:
    BehaviourListNode m_Node;
};

class RecordingAudioModule : public IAudio
{
public:
    void SetPause(bool paused) override { calls.push_back(paused ? "pause" : "resume"); }
    void StopAll() override { calls.push_back("stopAll"); }
    std::vector<std::string> calls;
};

RecordingAudioModule& TestAudioModule();
// The quit request the player's services read and write in these tests.
extern bool g_TestQuitRequested;

void EnsureEngineStarted();
// What the counting behaviour's class saw when its post-initialize callback ran at start-up.
struct PostInitializeSeen
{
    bool ran = false;
    bool afterInitializeEngine = false; // InitializeEngine had returned: the graphics stage ran it
    bool afterVersionLine = false;      // the engine version line was already printed
};
const PostInitializeSeen& CountingBehaviourPostInitialize();
// An active game object with a transform and a counting behaviour.
CountingBehaviour* NewActiveCountingBehaviour(const char* name);
void DestroyWithComponents(CountingBehaviour* behaviour);
