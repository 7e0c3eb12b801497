/*
 * Shows a titled panel over the whole key window with a Close button across the bottom 32 units,
 * and runs the given action once the panel is closed.
 */
#include "Classes/Olvex/GameCenterPanel.h"

GameCenterPanel::GameCenterPanel(std::string title, std::function<void()> closed)
    : m_Title(std::move(title)), m_Closed(std::move(closed))
{
    m_CloseButton.SetTitle("Close");
    m_CloseButton.SetAction([this] { Close(); });
    SetView(&m_Panel);
}

GameCenterPanel::~GameCenterPanel()
{
    m_Panel.RemoveFromSuperview();
    m_CloseButton.RemoveFromSuperview();
}

void GameCenterPanel::Present()
{
    Window* window = Window::KeyWindow();
    if (window == nullptr)
        return;
    const Size size = window->Bounds().size;
    m_Panel.SetFrame(Rect{Point{}, size});
    m_CloseButton.SetFrame(Rect{Point{0, size.height - 32}, Size{size.width, 32}});
    window->AddSubview(&m_Panel);
    window->AddSubview(&m_CloseButton);
}

void GameCenterPanel::Close()
{
    m_Panel.RemoveFromSuperview();
    m_CloseButton.RemoveFromSuperview();
    // The closed action may destroy this panel: nothing of it is touched afterwards.
    if (m_Closed)
    {
        // Moved into a local so that the callable outlives the panel if the action destroys it
        // while running.
        std::function<void()> closed = std::move(m_Closed);
        closed();
    }
}
