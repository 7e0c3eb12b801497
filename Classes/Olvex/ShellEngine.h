#pragma once
// ShellEngine: the engine as the application controller sees it: the flat entry points it
// calls, in the order it calls them (parse the command line, start without graphics, start
// graphics, start the first scene, then frames, pause and focus changes, clean-up), and the
// player settings the shell reads. The controller never touches engine objects directly.
//
// Main thread only. The start-up steps end the process on failure in the real engine; a
// stand-in engine in tests records the calls instead.

#include <string>

class ShellEngine
{
public:
    virtual ~ShellEngine() = default;

    virtual void ParseCommandLine(int argc, char** argv) = 0;
    virtual void InitNoGraphics(const std::string& bundlePath) = 0;
    virtual void InitGraphics() = 0;
    virtual void StartPlayer() = 0;
    virtual void BeginFrame() = 0;
    // One player-loop frame; a quit request seen in it ends the process after clean-up.
    virtual void RunFrame() = 0;
    // The render and present alone over the scene as it stands: no time step, scripts or passes.
    virtual void RenderSceneOnly() = 0;
    virtual void RepaintHook() = 0;
    virtual void SetFocus(bool focused) = 0;
    // Pauses (true) or resumes the player and saves the preferences.
    virtual void SetPaused(bool paused) = 0;
    virtual bool IsPaused() = 0;
    // The next frame sends "OnApplicationPause" with true / false to the scripts.
    virtual void NotePausing() = 0;
    virtual void NoteResumed() = 0;
    virtual void FinishMovie() = 0;
    virtual void Cleanup() = 0;

    // Player settings: what the player does when the application resigns active (0 and 1
    // pause it), and the target frame rate the display link follows.
    virtual int BackgroundBehavior() = 0;
    virtual int TargetFrameRate() = 0;
};

// The display link's rate rules, from the engine's target frame rate (-1 by default):
// the rate it runs at (30 for a target below 1, 60 above 60), the refresh interval at
// creation (60 / that rate), and the interval after a later change (1 for a target of 0
// or less, 60 / target otherwise, at least 1).
int DisplayLinkFrameRate(int targetFrameRate);
int DisplayLinkIntervalAtCreation(int targetFrameRate);
int DisplayLinkIntervalOnChange(int targetFrameRate);
