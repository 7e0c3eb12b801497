#pragma once
// The immediate-mode GUI module: published as IIMGUI, it keeps the GUI behaviours that have an
// OnGUI method and dispatches every input event and one repaint per frame to them in depth order
// (the player loop's hooks 41 and 40), with the layout pass first, windows around them, the
// keyboard tab cycle after them, and an OnGUI exception unwound without escaping.
//
// Owns: the module object, the GUI state and the manager (made by the create callback, freed by
// the destroy callback).
// Threads: main thread only.
// Failures: a script exception in OnGUI is logged against its behaviour (the exit-GUI exception is
// not); a used input event is removed from the queue, the others stay.

#include "Runtime/ImmediateGUI/GUIState.h"
#include "Runtime/Objects/Managers/UpdateManager.h"
#include "Runtime/Startup/ModuleInterfaces.h"

class Behaviour;

inline constexpr int kGUIRepaintHookSlot = 40;
inline constexpr int kGUIInputHookSlot = 41;

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();

    void AddGUIObject(BehaviourListNode& node);
    // Dispatches one event to every GUI behaviour; the event comes back with the type GUI code left.
    void DoGUI(GUIEventRecord& event, bool isInputEvent);
    void Repaint();
    void ProcessInputEvents();
    int RegisteredCount() const;

    GUIKeyboardState screenKeyboardState;
    uint8_t mouseUsedLastTime = 0;
    GUIEventRecord lastInputEvent;

private:
    struct Wrapper
    {
        int32_t depth;
        Behaviour* object;
    };
    void CompactRegistered();

    BehaviourSlots m_Registered;
    dynamic_array<Wrapper> m_Sorted{kMemEditorGui};
    int m_WalkDepth = 0;
};

// Null outside the module's life.
GUIManager* GUIManagerIfExists();

void CreateIMGUIModule();
void DestroyIMGUIModule();
// Gives the engine's module list the module's create and destroy work.
void PublishIMGUIModule();
// The module's work and the managed GUI area as present, before the scripting manager wakes.
void PublishImmediateGUIClasses();
