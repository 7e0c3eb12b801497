#pragma once
// EngineEntryShellEngine: the controller's engine calls made through the engine's entry points
// (Classes/Olvex/EngineEntry.h), and the controller's callbacks (graphics up, present, frame-rate
// change) given to the engine; the player settings and target frame rate read from the engine.
//
// Graphics start with the OpenGL ES device on EGL, for the first of the build's rendering APIs
// that gives one (ShellCreateGraphicsDevice); Metal only where a Metal device exists (on this
// platform the recording device, with OLVEX_METAL=recording).
//
// Main thread only.

#include "Classes/Olvex/ShellEngine.h"

// The controller's device creation: selects the rendering API and creates the device; false
// when no API of the build gives one.
bool ShellCreateGraphicsDevice(int renderingApi);

class EngineEntryShellEngine final : public ShellEngine
{
public:
    // Gives the engine the controller's callbacks and binds the shell's internal calls (before
    // the managed runtime starts in InitNoGraphics).
    EngineEntryShellEngine();

    void ParseCommandLine(int argc, char** argv) override;
    void InitNoGraphics(const std::string& bundlePath) override;
    void InitGraphics() override;
    void StartPlayer() override;
    void BeginFrame() override;
    void RunFrame() override;
    void RenderSceneOnly() override;
    void RepaintHook() override;
    void SetFocus(bool focused) override;
    void SetPaused(bool paused) override;
    bool IsPaused() override;
    void NotePausing() override;
    void NoteResumed() override;
    void FinishMovie() override;
    void Cleanup() override;
    int BackgroundBehavior() override;
    int TargetFrameRate() override;
};
