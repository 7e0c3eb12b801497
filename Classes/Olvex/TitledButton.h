#pragma once
// The shell's own panels' button (the web page's and the social screens' Close). Main thread only.

#include "Platform/UIKit/View.h"

#include <functional>
#include <string>
#include <vector>

// A button that runs its action when a touch ends inside it. It shows its title centred in white
// on a dark gray bar.
class TitledButton : public View
{
public:
    explicit TitledButton(Rect frame = Rect{});
    const std::string& Title() const { return m_Title.text; }
    void SetTitle(std::string title) { m_Title.text = std::move(title); }
    const ViewText* DrawnText() const override { return &m_Title; }
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override;

private:
    ViewText m_Title;
    std::function<void()> m_Action;
};
