/*
 * Shows a title, a column of text lines and a Close button over the key window. SetLines stores
 * the text, and LayOut fits the labels to it and to the panel's current size; Present gives the
 * panel its size and so lays out again. The panel and the button are two separate children of the
 * window, so both must be added and both removed.
 */
#include "Classes/Olvex/Kits/GameCenterPanel.h"

#include <algorithm>

GameCenterPanel::GameCenterPanel(std::string title, std::function<void()> closed)
    : m_Title(std::move(title)), m_Closed(std::move(closed))
{
    m_CloseButton.SetTitle("Close");
    m_CloseButton.SetAction([this] { Close(); });
    SetView(&m_Panel);
    m_Panel.SetBackgroundColor(ViewColor{0.08f, 0.1f, 0.18f, 1.0f});
    m_TitleLabel.SetText(m_Title);
    m_TitleLabel.SetTextColor(ViewColor{1, 1, 1, 1});
    m_TitleLabel.SetPointSize(22);
    m_TitleLabel.SetAlignment(TextAlignment::kCenter);
    m_Panel.AddSubview(&m_TitleLabel);
}

namespace
{
constexpr float kMargin = 12.0f;
constexpr float kTitleHeight = 36.0f;
constexpr float kLineHeight = 24.0f;
constexpr float kCloseHeight = 32.0f;
} // namespace

void GameCenterPanel::SetLines(std::vector<std::string> lines)
{
    m_Lines = std::move(lines);
    LayOut();
}

void GameCenterPanel::LayOut()
{
    const Size size = m_Panel.Frame().size;
    // The clamp keeps the width at 0 when the panel is narrower than its two margins, as it can be
    // before Present sizes it.
    const float width = std::max(0.0f, size.width - 2 * kMargin);
    const float bottom = size.height - kCloseHeight; // Close covers the panel's bottom
    m_TitleLabel.SetFrame(Rect{Point{kMargin, 8}, Size{width, kTitleHeight}});
    while (m_LineLabels.size() > m_Lines.size())
    {
        m_LineLabels.back()->RemoveFromSuperview();
        m_LineLabels.pop_back();
    }
    while (m_LineLabels.size() < m_Lines.size())
    {
        auto label = std::make_unique<Label>();
        label->SetTextColor(ViewColor{0.92f, 0.92f, 0.92f, 1});
        label->SetPointSize(16);
        m_Panel.AddSubview(label.get());
        m_LineLabels.push_back(std::move(label));
    }
    float top = 8 + kTitleHeight + 4;
    for (size_t i = 0; i < m_Lines.size(); ++i)
    {
        Label& label = *m_LineLabels[i];
        label.SetText(m_Lines[i]);
        label.SetFrame(Rect{Point{kMargin, top}, Size{width, kLineHeight}});
        // A line is shown only if it fits whole above Close. With a height of 480, bottom is 448
        // and the first line starts at 48, so 16 lines show (the last ends at 432) and the 17th is
        // hidden.
        label.SetHidden(top + kLineHeight > bottom);
        top += kLineHeight;
    }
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
    m_CloseButton.SetFrame(Rect{Point{0, size.height - kCloseHeight}, Size{size.width, kCloseHeight}});
    LayOut();
    window->AddSubview(&m_Panel);
    // Added after the panel, because the panel fills the window and would otherwise cover the
    // button.
    window->AddSubview(&m_CloseButton);
}

void GameCenterPanel::Close()
{
    m_Panel.RemoveFromSuperview();
    m_CloseButton.RemoveFromSuperview();
    // The closed action may destroy this panel: nothing of it is touched afterwards.
    if (m_Closed)
    {
        // The local holds the action while it runs, even if the member is destroyed with the
        // panel.
        std::function<void()> closed = std::move(m_Closed);
        closed();
    }
}
