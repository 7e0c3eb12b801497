// The messaging-app login: IOSWechatLogin, IOSIsWechatInstalled and the SDK's answers.
#include "Classes/Bridges/MessagingLogin.h"

#include "Classes/Bridges/ProjectBridges.h"
#include "Classes/Olvex/ScriptMessageQueue.h"

#include <random>

namespace
{
// A fresh unguessable state per login: the answer must carry it back.
std::string NewLoginState()
{
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string state;
    for (int i = 0; i < 32; ++i)
        state += "0123456789abcdef"[digit(device)];
    return state;
}
} // namespace

WXApiManager& WXApiManager::SharedManager()
{
    static WXApiManager manager;
    return manager;
}

void WXApiManager::OnResp(const MessagingSdk::Response& response)
{
    if (response.kind != MessagingSdk::ResponseKind::Auth)
        return;
    if (m_PendingState.empty() || response.state != m_PendingState)
    {
        ShellSystemLog("WechatCallback dropped: no login waits for this answer");
        return;
    }
    m_PendingState.clear();
    if (response.code.empty())
    {
        // Refused or cancelled in the messaging app: no code, nothing for the scripts to log in with.
        ShellSystemLog("WechatLogin ended without a code (error %d)", response.errorCode);
        return;
    }
    const std::string text = "exec=login&code=" + response.code;
    AppShellQueueScriptMessage("OlvexIOSBridge", "WechatCallback", text.c_str());
}

void WXApiManager::OnReq(const MessagingSdk::Request& request)
{
    if (m_Delegate == nullptr)
        return;
    const std::function<void(const MessagingSdk::Request&)>* handler = nullptr;
    switch (request.kind)
    {
    case MessagingSdk::RequestKind::GetMessage: handler = &m_Delegate->managerDidRecvGetMessageReq; break;
    case MessagingSdk::RequestKind::ShowMessage: handler = &m_Delegate->managerDidRecvShowMessageReq; break;
    case MessagingSdk::RequestKind::LaunchFromApp: handler = &m_Delegate->managerDidRecvLaunchFromWXReq; break;
    }
    if (handler != nullptr && *handler)
        (*handler)(request);
}

void ShellHandleMessagingAppUrl(const URL& url)
{
    MessagingSdk::HandleOpenUrl(url, WXApiManager::SharedManager());
}

extern "C" void IOSWechatLogin()
{
    ShellSystemLog("WechatLogin");
    MessagingSdk::AuthRequest request;
    request.scope = "snsapi_userinfo";
    request.state = NewLoginState();
    // Only a request the messaging app took can be answered.
    if (MessagingSdk::SendRequest(request))
        WXApiManager::SharedManager().BeginLogin(request.state);
}

extern "C" int32_t IOSIsWechatInstalled()
{
    return MessagingSdk::IsAppInstalled() ? 1 : 0;
}
