#pragma once
// WXApiManager: the messaging SDK's delegate for every URL the messaging app opens the
// application with. An authorisation response whose state is that of the pending login
// (IOSWechatLogin) sends ("OlvexIOSBridge", "WechatCallback", "exec=login&code=<code>") and ends
// the login; an answer with any other state, or with no login pending, is dropped, so a URL
// crafted by another app cannot log the player in. The code is never logged. Requests from the
// messaging app go to the optional delegate. Main thread only.

#include "Platform/Foundation/URL.h"
#include "Platform/Kits/MessagingSdk.h"

#include <functional>
#include <string>

// Optional receivers of the messaging app's requests (none set: ignored).
struct WXApiManagerDelegate
{
    std::function<void(const MessagingSdk::Request&)> managerDidRecvGetMessageReq;
    std::function<void(const MessagingSdk::Request&)> managerDidRecvShowMessageReq;
    std::function<void(const MessagingSdk::Request&)> managerDidRecvLaunchFromWXReq;
};

class WXApiManager final : public MessagingSdk::Delegate
{
public:
    static WXApiManager& SharedManager();

    void OnResp(const MessagingSdk::Response& response) override;
    void OnReq(const MessagingSdk::Request& request) override;
    // Not owned; null clears it.
    void SetDelegate(const WXApiManagerDelegate* delegate) { m_Delegate = delegate; }
    const WXApiManagerDelegate* Delegate() const { return m_Delegate; }

    // The state of the login in flight ("" when none): set by IOSWechatLogin.
    void BeginLogin(std::string state) { m_PendingState = std::move(state); }
    const std::string& PendingState() const { return m_PendingState; }

private:
    const WXApiManagerDelegate* m_Delegate = nullptr;
    std::string m_PendingState;
};

// What the application controller does with a URL from the messaging app.
void ShellHandleMessagingAppUrl(const URL& url);
