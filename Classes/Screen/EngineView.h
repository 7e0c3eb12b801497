#pragma once
// The view the engine draws into: every touch delivered to it goes to the shell's touch entry
// points, so the engine's input sees the fingers on the game's screen.
#include "Classes/Olvex/EngineEntry.h"
#include "Platform/UIKit/View.h"

// A view over the game view that lays itself out again after the game view's surface was rebuilt
// for a new size (the full-screen movie's holder).
class GameViewLayoutFollower
{
public:
    virtual ~GameViewLayoutFollower() = default;
    virtual void OnOlvexUpdateViewLayout() = 0;
};

// Every subview of the game view that follows it receives OnOlvexUpdateViewLayout.
inline void SendGameViewLayout(View& gameView)
{
    // A copy: a follower may leave its superview while it lays itself out.
    const std::vector<View*> subviews = gameView.Subviews();
    for (View* subview : subviews)
        if (auto* follower = dynamic_cast<GameViewLayoutFollower*>(subview))
            follower->OnOlvexUpdateViewLayout();
}

class EngineView : public View
{
public:
    using View::View;
    void TouchesBegan(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesBegan(t, e); }
    void TouchesMoved(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesMoved(t, e); }
    void TouchesEnded(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesEnded(t, e); }
    void TouchesCancelled(const std::vector<Touch*>& t, const TouchEvent& e) override { AppShellTouchesCancelled(t, e); }
};
