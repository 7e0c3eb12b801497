/*
 * Gives the web screens their common steps: sending a GET with a result listener, putting prefab
 * copies under a grid, finding the own user, parsing decimal text and telling the player about
 * failures. A screen passes its handler to StartWebGet, which registers it with NetEvents, and
 * later passes the same handler to StopListening. No state is kept here; the listener is held
 * through NetEvents.
 */
#include "Game/Screens/Web/WebScreenSupport.h"

#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Interaction/Scrolling/UILayouts.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"

namespace web_screens
{
bool StartWebGet(rt::Ref<WebResultHandler> listener, const char* path, rt::Ref<WebParameters> query)
{
    rt::Ref<WebRequestRunner> runner = WebRequestRunner::get_Instance();
    // Checked before the listener is set, so a false return leaves the current listener in place.
    if (!Alive(runner.get()))
        return false;
    // Registered before the GET starts, so no result can come in ahead of its listener.
    NetEvents::SetWebResult(listener.get());
    runner->Get(Text(Utf8(ServerConfig::get_WebBase()) + path), query);
    return true;
}

void StopListening(rt::Ref<WebResultHandler> listener)
{
    if (listener)
        NetEvents::RemoveWebResult(listener.get());
}

rt::Ref<OlvexEngine::GameObject> AddUnderGrid(rt::Ref<OlvexEngine::GameObject> parent, const char* path)
{
    rt::Ref<OlvexEngine::GameObject> prefab = OlvexEngine::Resources::Load<OlvexEngine::GameObject>(Text(path));
    rt::Ref<OlvexEngine::GameObject> copy = UITools::InstantiateUnder(parent, prefab);
    Relayout(parent);
    return copy;
}

void Relayout(rt::Ref<OlvexEngine::GameObject> parent)
{
    if (!Alive(parent.get()))
        return;
    if (rt::Ref<UIGridLayout> grid = parent->GetComponent<UIGridLayout>())
    {
        grid->RequestReposition(true);
        grid->Relayout();
    }
}

rt::Ref<SelfUserInfo> OwnUser()
{
    // Compared as a plain reference: the game data need not be a live component to hold the user.
    GameData* data = GameData::get_Instance().get();
    return data != nullptr ? data->get_SelfUser() : nullptr;
}

bool ParseDecimal(const std::string& text, int64_t* value)
{
    size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
    const size_t digits = text.size() - at;
    // Eighteen digits stay below the int64_t limit of about 9.2e18, so neither the loop nor the
    // negation can overflow. An empty text and a lone "-" both have zero digits.
    if (digits == 0 || digits > 18)
        return false;
    int64_t result = 0;
    for (; at < text.size(); ++at)
    {
        if (text[at] < '0' || text[at] > '9')
            return false;
        // For "-42" the loop starts at index 1 and gives 4, then 42; the sign is applied last. The
        // output is written only on success.
        result = result * 10 + (text[at] - '0');
    }
    *value = text[0] == '-' ? -result : result;
    return true;
}

std::string ThrownMessage(rt::ManagedThrow& thrown)
{
    rt::Ref<rt::String> message = thrown.get()->get_Message();
    return message ? rt::StringToUtf8(message.get()) : std::string();
}
void ReportUnreadable(const std::string& line)
{
    LogLine(line);
    Screens().ShowMessageBox("", kUnreadableText, true, kUnreadableCaption, {});
}

void ReportUnreachable()
{
    Screens().ShowMessageBox("", kUnreachableText, true, kUnreadableCaption, {});
}
} // namespace web_screens
