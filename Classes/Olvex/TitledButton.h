#pragma once
// The shell's own panels' button (the web page's and the social screens' Close). Main thread only.

#include "Platform/UIKit/View.h"

#include <functional>
#include <string>
#include <vector>

// A button that runs its action when a touch ends inside it.
class TitledButton : public View
{
public:
    using View::View;
    const std::string& Title() const { return m_Title; }
    void SetTitle(std::string title) { m_Title = std::move(title); }
    void SetAction(std::function<void()> action) { m_Action = std::move(action); }
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override;

private:
    std::string m_Title;
    std::function<void()> m_Action;
};
