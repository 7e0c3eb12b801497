/*
 * Shows a web address over the game as a plain page with a Close button. ShellShowWebPage keeps
 * one controller; its Load frames both views in the key window, stores the address and goes
 * straight to the failure path, which builds an error page in HTML. WebPageView then reduces that
 * HTML to words and a colour for its labels. Close undoes what Load did and lets the player run.
 */
#include "Classes/Olvex/Web/WebViewController.h"

#include "Platform/UIKit/Application.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace
{
// The words of a page as its text shows them: a line break for <br>, no other markup.
std::string PageText(const std::string& html)
{
    // "occurred:<br>No page" becomes two lines. Tags other than the three spellings of br vanish,
    // a br with attributes included, and entities stay as written.
    std::string text;
    for (size_t i = 0; i < html.size();)
    {
        if (html[i] != '<')
        {
            text.push_back(html[i++]);
            continue;
        }
        const size_t end = html.find('>', i);
        if (end == std::string::npos)
            break; // an unclosed tag shows nothing of itself
        std::string tag = html.substr(i + 1, end - i - 1);
        for (char& c : tag)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tag == "br" || tag == "br/" || tag == "br /")
            text.push_back('\n');
        i = end + 1;
    }
    return text;
}

// The colour a page's font tag names (the error page's red); black otherwise.
ViewColor PageColor(const std::string& html)
{
    // An exact, case-sensitive search: it matches the single-quoted attribute that
    // WebViewDidFailLoad writes.
    return html.find("color='red'") != std::string::npos ? ViewColor{0.8f, 0.0f, 0.0f, 1.0f} : ViewColor{0, 0, 0, 1};
}

constexpr float kAddressHeight = 24.0f;
constexpr float kMargin = 8.0f;
} // namespace

WebPageView::WebPageView(Rect frame) : View(frame)
{
    SetBackgroundColor(ViewColor{1, 1, 1, 1});
    m_AddressLabel.SetPointSize(12);
    m_AddressLabel.SetTextColor(ViewColor{0.3f, 0.3f, 0.3f, 1});
    m_TextLabel.SetPointSize(20);
    m_TextLabel.SetAlignment(TextAlignment::kCenter);
    AddSubview(&m_AddressLabel);
    AddSubview(&m_TextLabel);
    LayOut();
}

void WebPageView::SetAddress(std::string address)
{
    m_Address = std::move(address);
    m_AddressLabel.SetText(m_Address);
    LayOut();
}

void WebPageView::LoadHtmlString(std::string html)
{
    m_Html = std::move(html);
    m_TextLabel.SetText(PageText(m_Html));
    m_TextLabel.SetTextColor(PageColor(m_Html));
    LayOut();
}

void WebPageView::LayOut()
{
    // Laid out in the page's size when it shows (the controller frames it before a load).
    const Size size = Frame().size;
    // In a 320 x 432 page the width is 304, the words start at 4 + 24 + 8 = 36 and get 388 points
    // of height. The clamps keep a tiny page from giving negative sizes.
    const float width = std::max(0.0f, size.width - 2 * kMargin);
    m_AddressLabel.SetFrame(Rect{Point{kMargin, 4}, Size{width, std::min(kAddressHeight, size.height)}});
    const float top = 4 + kAddressHeight + kMargin;
    m_TextLabel.SetFrame(Rect{Point{kMargin, top}, Size{width, std::max(0.0f, size.height - top - kMargin)}});
}

WebViewController::WebViewController()
    : m_WebView(Rect{Point{0, 16}, Size{320, 432}}), m_CloseButton(Rect{Point{0, 448}, Size{320, 32}})
{
    m_CloseButton.SetTitle("Close");
    // The captured pointer stays good because the button is a member and goes away with the
    // controller.
    m_CloseButton.SetAction([this] { Action(); });
}

WebViewController::~WebViewController()
{
    // The window was handed pointers to these members, so they must leave it before they are
    // destroyed.
    m_WebView.RemoveFromSuperview();
    m_CloseButton.RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    if (Window* window = Window::KeyWindow())
    {
        const Size bounds = window->Bounds().size;
        // On 320 x 480 the page gets 480 - 16 - 32 = 432 points. The frame must be set before
        // SetAddress and the error page, whose layout reads it.
        m_WebView.SetFrame(Rect{Point{0, 16}, Size{bounds.width, bounds.height - 16 - 32}});
        m_CloseButton.SetFrame(Rect{Point{0, bounds.height - 32}, Size{bounds.width, 32}});
        window->AddSubview(&m_WebView);
        window->AddSubview(&m_CloseButton);
    }
    if (Application* application = Application::Shared())
        application->SetStatusBarHidden(false);
    m_WebView.SetAddress(url);
    WebViewDidStartLoad();
    WebViewDidFailLoad("This platform has no web view to show " + url);
}

void WebViewController::Action()
{
    m_WebView.RemoveFromSuperview();
    m_CloseButton.RemoveFromSuperview();
    if (Application* application = Application::Shared())
        application->SetStatusBarHidden(true);
    SetPlayerPause(kPlayerRunning);
}

void WebViewController::WebViewDidFailLoad(const std::string& description)
{
    m_WebView.LoadHtmlString("<html><center><font size=+5 color='red'>An error occurred:<br>" + description +
                             "</font></center></html>");
}

void ShellShowWebPage(const std::string& url)
{
    static WebViewController* s_Page = new WebViewController(); // kept for the process
    s_Page->Load(url);
}
