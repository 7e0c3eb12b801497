/*
 * Carries a player from one scene to the next. Start reads the next scene's name and launches two
 * coroutines side by side, the load itself and a timer; neither cancels the other, and they share
 * only loadFailed. LoadRoutine stores the operation in loadingOperation, from which Update sizes
 * the bar. A refusal and a timeout both end in LoadFallbackScene after the same delay. The growing
 * bar follows no load: it counts frames and shares only the find-and-destroy helper.
 */
#include "Game/Screens/Core/LoadingScreen.h"

#include "Game/App/GameFlowController.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(SceneLoadingScreen, "", rt::kGameImageName)
{
    c.field("progressBar", &SceneLoadingScreen::progressBar, rt::Public);
    c.field("loadingOperation", &SceneLoadingScreen::loadingOperation, rt::Private);
    c.method("Start", &SceneLoadingScreen::Start);
    c.method("Update", &SceneLoadingScreen::Update);
    c.method("OnLoadTimeout", &SceneLoadingScreen::OnLoadTimeout);
    c.method("LoadFallbackScene", &SceneLoadingScreen::LoadFallbackScene);
}

OLX_REGISTER(GrowingBarPanel, "", rt::kGameImageName)
{
    c.field("target", &GrowingBarPanel::target, rt::Public);
    c.method("Start", &GrowingBarPanel::Start);
    c.method("Update", &GrowingBarPanel::Update);
}

namespace
{
bool HasText(const rt::Ref<rt::String>& text)
{
    return text && text->Length() > 0;
}

void DestroyFound(const char* name)
{
    rt::Ref<OlvexEngine::GameObject> found = OlvexEngine::GameObject::Find(rt::NewStringUtf8(name));
    if (Alive(found.get()))
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(found.get()));
}
} // namespace

// ---- [SceneLoadingScreen] ----

int32_t SceneLoadingScreen::BarWidth(float progress)
{
    // The cast drops the fraction: a progress of 0.5 gives 150 and 0.999 gives 299, not 300.
    return static_cast<int32_t>(progress * kBarFullWidth);
}

void SceneLoadingScreen::Start()
{
    if (Alive(progressBar.get()))
        barWidget = progressBar->GetComponent<UIWidgetBase>();
    rt::Ref<rt::String> next = GameGlobals::NextSceneName;
    if (!HasText(next))
    {
        Engine().Log("loading screen: no scene to load");
        LoadFallbackScene();
        // Leaving here starts neither the load nor the timer, so no timeout box can follow the
        // fallback.
        return;
    }
    StartCoroutine(LoadRoutine(next));
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &SceneLoadingScreen::OnLoadTimeout), kTimeoutSeconds));
    // Going back to the login keeps the marker that holds its automatic logon.
    if (rt::StringToUtf8(next) != ContentNames::kFallbackScene)
        DestroyFound(ContentNames::kAutoLogonMarker);
}

void SceneLoadingScreen::Update()
{
    // Until LoadRoutine has stored an operation there is no progress to read; after a refusal it
    // stays null and the bar keeps its width.
    if (!loadingOperation || !Alive(barWidget.get()))
        return;
    barWidget->SetWidth(BarWidth(loadingOperation->get_progress()));
}

rt::Enumerator SceneLoadingScreen::LoadRoutine(rt::Ref<rt::String> sceneName)
{
    loadingOperation = OlvexEngine::Application::LoadLevelAsync(sceneName);
    if (loadingOperation)
    {
        co_yield rt::Ref<rt::Object>(loadingOperation.get());
        // Without this the routine would run on into the refusal below and mark an accepted load
        // as failed.
        co_return;
    }
    // The engine refused the scene (a data file of it missing or damaged): that is said now, not
    // as a load that took too long, and the fallback follows as after a timeout.
    loadFailed = true;
    GameFlowController::SayLoadFailed();
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &SceneLoadingScreen::LoadFallbackScene), kFallbackDelaySeconds));
}

void SceneLoadingScreen::OnLoadTimeout()
{
    // The timer from Start still fires after a refusal; returning here avoids a second box and a
    // second fallback load.
    if (loadFailed)
        return;
    if (rt::Ref<NetManager> manager = NetManager::get_Instance())
        manager->Disconnect();
    Screens().ShowMessageBox(kTimeoutTitle, kTimeoutText, true, kTimeoutCaption, {});
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &SceneLoadingScreen::LoadFallbackScene), kFallbackDelaySeconds));
}

void SceneLoadingScreen::LoadFallbackScene()
{
    // Read when the fallback is due, not at Start, so a name set in the meantime counts.
    rt::Ref<rt::String> fallback = GameGlobals::FallbackSceneName;
    Engine().LoadLevel(HasText(fallback) ? rt::StringToUtf8(fallback) : std::string(ContentNames::kFallbackScene));
}

// ---- [GrowingBarPanel] ----

void GrowingBarPanel::Start()
{
    if (Alive(target.get()))
        barWidget = target->GetComponent<UIWidgetBase>();
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &GrowingBarPanel::CloseContainer), kCloseSeconds));
}

void GrowingBarPanel::Update()
{
    // The test comes before the growth, so the limit is passed once: 300 still grows to 302, and
    // 299 to 301, where it stops.
    if (Alive(barWidget.get()) && barWidget->GetWidth() <= kStopWidth)
        barWidget->SetWidth(barWidget->GetWidth() + kGrowth);
}

void GrowingBarPanel::CloseContainer()
{
    DestroyFound(ContentNames::kPanelContainerName);
}
