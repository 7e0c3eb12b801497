#pragma once
// The engine view of the shell's touch tests: every delivery goes to the shell's touch entry
// points, as the client's engine view hands them on.
#include "Classes/Olvex/EngineEntry.h"
#include "Platform/UIKit/View.h"

class EngineTouchView : public View
{
public:
    using View::View;
    void TouchesBegan(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesBegan(t, e); }
    void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesMoved(t, e); }
    void TouchesEnded(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesEnded(t, e); }
    void TouchesCancelled(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesCancelled(t, e); }
};
