#pragma once
// The shell's web page as the window holds it: the page and its Close among the window's own
// subviews (nulls when not shown).

#include "Classes/Olvex/Web/WebViewController.h"

#include <utility>

inline std::pair<WebPageView*, TitledButton*> ShellPageViews(const Window* window)
{
    std::pair<WebPageView*, TitledButton*> views{nullptr, nullptr};
    if (window != nullptr)
        for (View* view : window->Subviews())
        {
            if (auto* page = dynamic_cast<WebPageView*>(view))
                views.first = page;
            if (auto* button = dynamic_cast<TitledButton*>(view))
                views.second = button;
        }
    return views;
}
