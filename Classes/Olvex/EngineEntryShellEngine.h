#pragma once
// EngineEntryShellEngine: the controller's engine calls made through the engine's entry points
// (Classes/Olvex/EngineEntry.h), with the shell's own services installed where the engine asks
// for them: the per-frame deliveries of pending shell events and script messages, saving the
// preferences, and the callbacks for graphics start, presents and frame-rate changes.
//
// Headless there is no graphics device yet: graphics start with none, the player loop counts
// the device as unusable and frames run without rendering (said once on the console).
//
// Main thread only.

#include "Classes/Olvex/ShellEngine.h"

class EngineEntryShellEngine final : public ShellEngine
{
public:
    // Installs the shell's services and callbacks into the engine.
    EngineEntryShellEngine();

    void ParseCommandLine(int argc, char** argv) override;
    void InitNoGraphics(const std::string& bundlePath) override;
    void InitGraphics() override;
    void StartPlayer() override;
    void BeginFrame() override;
    void RunFrame() override;
    // Nothing is pending before a frame yet: the on-screen keyboard comes with text input.
    void RepaintHook() override {}
    void SetFocus(bool focused) override;
    void SetPaused(bool paused) override;
    bool IsPaused() override;
    void NotePausing() override;
    void NoteResumed() override;
    // No movie player exists to finish.
    void FinishMovie() override {}
    void Cleanup() override;
    int BackgroundBehavior() override;
    int TargetFrameRate() override;
};
