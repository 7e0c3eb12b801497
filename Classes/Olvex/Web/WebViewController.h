#pragma once
// A small web-page controller the shell may show over the game: a page view with a Close button
// under it, added to the key window. Close takes both away, hides the status bar again and lets
// the player run. A page that cannot load shows the error page in the same view.
//
// This platform has no web view: a load shows the page's address and the error page that says
// so, with Close, rather than nothing. A load lays both out in the key window: the page from 16
// points below its top to the 32 points of Close along its bottom, the full width (on a 320 x 480
// point screen the frames the controller starts with), so Close stays on a landscape screen.
// Main thread only.

#include "Classes/Olvex/TitledButton.h"
#include "Platform/UIKit/View.h"

#include <functional>
#include <string>

// The page area: what it was asked to load and the page text it shows. With no web view here it
// shows, on white, the address in a line along its top and the page's words under it in the
// page's colour (red for the error page; the markup itself is not shown).
class WebPageView : public View
{
public:
    explicit WebPageView(Rect frame = Rect{});
    const std::string& Address() const { return m_Address; }
    const std::string& Html() const { return m_Html; }
    void SetAddress(std::string address);
    void LoadHtmlString(std::string html);

private:
    void LayOut();

    std::string m_Address;
    std::string m_Html;
    Label m_AddressLabel;
    Label m_TextLabel;
};

class WebViewController : public ViewController
{
public:
    // The page at (0, 16, 320, 432) and Close at (0, 448, 320, 32).
    WebViewController();
    // Takes both views away.
    ~WebViewController() override;
    WebViewController(const WebViewController&) = delete;
    WebViewController& operator=(const WebViewController&) = delete;

    // Adds the page and then Close to the key window, shows the status bar and loads the URL.
    void Load(const std::string& url);
    // Close: both views leave the window, the status bar hides, the player runs again.
    void Action();
    // The page's load events; a failure shows the error page with the error's description.
    void WebViewDidStartLoad() {}
    void WebViewDidFinishLoad() {}
    void WebViewDidFailLoad(const std::string& description);

    WebPageView& Page() { return m_WebView; }
    TitledButton& CloseButton() { return m_CloseButton; }

private:
    WebPageView m_WebView;
    TitledButton m_CloseButton;
};

// The shell's page for a web address no program here opens (the application's in-app URL
// presenter, set at launch): one controller, made on first need, loads the address over the game
// (the player is not paused for it; Close lets a paused player run, as the controller's Close does).
void ShellShowWebPage(const std::string& url);
