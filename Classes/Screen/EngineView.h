#pragma once
// The view the engine draws into: every touch delivered to it goes to the shell's touch entry
// points, so the engine's input sees the fingers on the game's screen.
#include "Classes/Olvex/EngineEntry.h"
#include "Platform/UIKit/View.h"

class EngineView : public View
{
public:
    using View::View;
    void TouchesBegan(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesBegan(t, e); }
    void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesMoved(t, e); }
    void TouchesEnded(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesEnded(t, e); }
    void TouchesCancelled(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesCancelled(t, e); }
};
