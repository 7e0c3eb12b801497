#pragma once
// The social platform's achievements and leaderboard screens on this platform: a panel of the
// shell's own over the key window, a title, one line per entry the service holds (or a line that
// says why there is none) and Close under them. Close takes the panel away and runs the panel's
// closed action. The panel is opaque dark blue; its title and lines are white labels on it, one
// line each from the top (lines past Close are not shown). Main thread only.

#include "Classes/Olvex/TitledButton.h"
#include "Platform/UIKit/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class GameCenterPanel : public ViewController
{
public:
    // The panel fills the window's bounds; Close is the bottom 32 points.
    GameCenterPanel(std::string title, std::function<void()> closed);
    ~GameCenterPanel() override;
    GameCenterPanel(const GameCenterPanel&) = delete;
    GameCenterPanel& operator=(const GameCenterPanel&) = delete;

    // Puts the panel and Close over the key window (nothing when there is no key window).
    void Present();
    void SetLines(std::vector<std::string> lines);

    const std::string& Title() const { return m_Title; }
    const std::vector<std::string>& Lines() const { return m_Lines; }
    bool Presented() const { return m_Panel.Superview() != nullptr; }
    TitledButton& CloseButton() { return m_CloseButton; }

private:
    void Close();
    // The labels laid out in the panel's size, one per line.
    void LayOut();

    std::string m_Title;
    std::vector<std::string> m_Lines;
    std::function<void()> m_Closed;
    View m_Panel;
    Label m_TitleLabel;
    std::vector<std::unique_ptr<Label>> m_LineLabels;
    TitledButton m_CloseButton;
};
