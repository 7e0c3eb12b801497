/*
 * Shows a web page view with a Close button over the key window, and since the platform cannot
 * render the page, each load ends in an HTML error text that names the address.
 */
#include "Classes/Olvex/WebViewController.h"

#include "Platform/UIKit/Application.h"
#include "Runtime/Startup/PlayerLoop.h"

#include <cstdio>

WebViewController::WebViewController()
    : m_WebView(Rect{Point{0, 16}, Size{320, 432}}), m_CloseButton(Rect{Point{0, 448}, Size{320, 32}})
{
    m_CloseButton.SetTitle("Close");
    m_CloseButton.SetAction([this] { Action(); });
}

WebViewController::~WebViewController()
{
    // The window was given plain pointers to these members, so both leave it before they are
    // destroyed.
    m_WebView.RemoveFromSuperview();
    m_CloseButton.RemoveFromSuperview();
}

void WebViewController::Load(const std::string& url)
{
    if (Window* window = Window::KeyWindow())
    {
        // The page fills what the 16-point top strip and 32-point button leave: at 375x667 it is
        // 619 high and the button starts at 635.
        const Size bounds = window->Bounds().size;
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
    // Later calls reuse this one page with a new address.
    static WebViewController* s_Page = new WebViewController(); // kept for the process
    s_Page->Load(url);
}
