#pragma once
// What the account screens' files share: the scene's panel manager, the network manager's
// connection, message boxes, click hooks and the live-object test.
#include "Game/Net/NetManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

namespace account
{
inline void Connect()
{
    if (rt::Ref<NetManager> net = NetManager::get_Instance(); Alive(net.get()))
        net->ConnectDefault();
}
inline void Disconnect()
{
    if (rt::Ref<NetManager> net = NetManager::get_Instance(); Alive(net.get()))
        net->Disconnect();
}
// The scene's panel manager; a missing one raises NullReferenceException.
inline rt::Ref<PanelManager> Panels()
{
    rt::Ref<PanelManager> panels = PanelManager::get_Instance();
    if (!Alive(panels.get()))
        rt::ThrowNullReference();
    return panels;
}
// A message box with the standard button and no handler of its own.
inline void Message(const std::string& text)
{
    Panels()->ShowMessageBox(nullptr, ScreenText(text), true, ScreenText("OK"), nullptr);
}
// The object's click handler (a missing object is skipped).
template <class Panel>
void Hook(const rt::Ref<OlvexEngine::GameObject>& target, Panel* panel,
          void (Panel::*method)(rt::Ref<OlvexEngine::GameObject>))
{
    if (Alive(target.get()))
        UIInputHook::GetOrAdd(target)->clickHandler = rt::Bind(panel, method);
}
inline std::string Plain(const rt::Ref<rt::String>& text)
{
    return text ? rt::StringToUtf8(text.get()) : std::string();
}
} // namespace account
