/*
 * Drives the start-up as a chain of conditions polled from Update: each frame walks the steps in
 * order and stops at the first one that does not hold yet, so a later step is not tried before the
 * earlier ones are done. A finished step sets its entry in doneFlags and raises the bar's target
 * width, which the bar then follows at its own pace. The delayed call begun in Start ends in
 * OnTimeout, which hands currentStepText, the step last waited for, to the failure panel.
 */
#include "Game/Screens/Login/StartupCheckScreen.h"

#include "Game/App/AppBootstrap.h"
#include "Game/App/AvatarCache.h"
#include "Game/App/GameData.h"
#include "Game/App/GameFlowController.h"
#include "Game/App/ServicesHolder.h"
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/HostBridges.h"
#include "Game/Net/NetManager.h"
#include "Game/Net/WebRequestRunner.h"
#include "Game/Screens/Core/DeviceInfo.h"
#include "Game/Screens/Core/GameSoundPlayer.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/Screens/Login/LoginPanel.h"
#include "Game/UIToolkit/Input/UIInputHook.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

OLX_REGISTER(StartupCheckScreen, "", rt::kGameImageName)
{
    c.field("servicesObject", &StartupCheckScreen::servicesObject, rt::Public);
    c.field("barObject", &StartupCheckScreen::barObject, rt::Public);
    c.field("statusLabelObject", &StartupCheckScreen::statusLabelObject, rt::Public);
    c.field("contentObject", &StartupCheckScreen::contentObject, rt::Public);
    c.ctor(&StartupCheckScreen::ctor);
    c.method("Awake", &StartupCheckScreen::Awake);
    c.method("Start", &StartupCheckScreen::Start);
    c.method("Update", &StartupCheckScreen::Update);
    c.method("OnTimeout", &StartupCheckScreen::OnTimeout);
}

OLX_REGISTER(StartupFailurePanel, "", rt::kGameImageName)
{
    c.field("quitButton", &StartupFailurePanel::quitButton, rt::Public);
    c.field("stepLabelObject", &StartupFailurePanel::stepLabelObject, rt::Public);
    c.method("Awake", &StartupFailurePanel::Awake);
    c.method("Start", &StartupFailurePanel::Start);
}

// Indexed from 0, so the step the texts call 7 is entry 6. Its nullptr is not called, because
// StepCondition answers index 6 before it reads this table.
StartupCheckScreen::ServiceType StartupCheckScreen::StepServices[kSteps] = {
    &OlvexEngine::TypeOf<ServicesHolder>,     &OlvexEngine::TypeOf<ComponentInstaller>,
    &OlvexEngine::TypeOf<AppBootstrap>,       &OlvexEngine::TypeOf<NetManager>,
    &OlvexEngine::TypeOf<WebRequestRunner>,   &OlvexEngine::TypeOf<GameData>,
    nullptr,                                  &OlvexEngine::TypeOf<GameFlowController>,
    &OlvexEngine::TypeOf<AvatarCache>,        &OlvexEngine::TypeOf<GameSoundPlayer>};

// doneFlags must get its kSteps entries here, since RunStep reads and sets them by index and does
// not add any.
void StartupCheckScreen::ctor()
{
    fullWidth = 300;
    stepCount = kSteps;
    currentStepText = rt::NewStringUtf8("");
    doneFlags = rt::New<sys::List<bool>>();
    for (int32_t i = 0; i < kSteps; ++i)
        doneFlags->Add(false);
}

rt::Ref<StartupCheckScreen> StartupCheckScreen::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void StartupCheckScreen::Awake()
{
    RegisterInstance();
}

void StartupCheckScreen::RegisterInstance()
{
    // The first live screen stays the instance; a later one takes the place only when the earlier
    // is gone.
    if (!Alive(Instance.get()))
        Instance = this;
}

void StartupCheckScreen::Start()
{
    if (Alive(barObject.get()))
        barWidget = barObject->GetComponent<UIWidgetBase>();
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &StartupCheckScreen::OnTimeout), kTimeoutSeconds));
    if (Alive(contentObject.get()))
        contentObject->SetActive(true);
}

void StartupCheckScreen::Update()
{
    // The bar still grows when its width equals the target, so it ends one growth past it: with a
    // target of 300 it goes from 290 to 300 to 310 and stops. The hiding test below asks for a
    // width greater than the target and relies on that.
    if (Alive(barWidget.get()) && targetWidth >= barWidget->GetWidth())
        barWidget->SetWidth(barWidget->GetWidth() + kGrowthPerFrame);
    // Steps whose conditions already hold all finish in the same frame; the first that does not
    // hold ends the frame's work, the hiding test included.
    for (int32_t i = 0; i < kSteps; ++i)
        if (!RunStep(i))
            return;
    // Every step done and the bar full: the bar and its status go, instead of staying under the
    // login for good.
    if (!Alive(barWidget.get()) || barWidget->GetWidth() > targetWidth)
        get_gameObject()->SetActive(false);
}

bool StartupCheckScreen::RunStep(int32_t index)
{
    // The flag keeps a finished step from counting twice toward the bar, and the version check
    // from being started again each frame.
    if (doneFlags->get_Item(index))
        return true;
    // Shown before the condition is tried, so currentStepText already names this step if the
    // timeout comes while it waits.
    ShowStatus(kStatusTexts[index], kStepTexts[index]);
    if (!StepCondition(index))
        return false;
    AdvanceProgress();
    doneFlags->set_Item(index, true);
    return true;
}

bool StartupCheckScreen::StepCondition(int32_t index)
{
    if (index == 6)
    {
        if (!doneFlags->get_Item(4))
            return false;
        // Without a login panel there is nothing to check yet: the step waits for one.
        rt::Ref<LoginPanel> login = LoginPanel::get_Instance();
        if (!login)
            return false;
        // The step is done once the check has been started; its answer is not waited for here.
        login->CheckVersion();
        return true;
    }
    if (!Alive(servicesObject.get()) || !StepServices[index] ||
        !Alive(servicesObject->GetComponent(StepServices[index]()).get()))
        return false;
    if (index != 4)
        return true;
    // The web service is there but the address may not be: the texts change so that the status and
    // the failure panel name the part still missing.
    ShowStatus(kAddressStatusText, kAddressStepText);
    rt::Ref<GameData> data = GameData::get_Instance();
    rt::Ref<SelfUserInfo> self = data ? data->get_SelfUser() : nullptr;
    return self && self->AddressText && self->AddressText->Length() > 0;
}

void StartupCheckScreen::ShowStatus(const char* status, const char* step)
{
    currentStepText = rt::NewStringUtf8(step);
    if (!Alive(statusLabelObject.get()))
        return;
    rt::Ref<UILabel> label = statusLabelObject->GetComponent<UILabel>();
    if (Alive(label.get()))
        label->SetText(Localized(status));
}

void StartupCheckScreen::AdvanceProgress()
{
    if (stepCount >= finishedSteps)
        ++finishedSteps;
    // A step count of 0 is caught before the division. With 10 steps and a full width of 300, the
    // fourth finished step gives 4 * 300 / 10 = 120; multiplying first keeps the integer division
    // from dropping the share to 0.
    if (stepCount == 0)
        targetWidth = 0;
    else if (stepCount == -1)
        targetWidth = -(finishedSteps * fullWidth);
    else
        targetWidth = finishedSteps * fullWidth / stepCount;
}

void StartupCheckScreen::OnTimeout()
{
    // A start-up that finished needs no failure panel, however long the screen stays.
    if (finishedSteps >= kSteps)
        return;
    rt::Ref<PanelManager> panels = PanelManager::get_Instance();
    if (!panels)
        return;
    panels->OpenPanel(rt::NewStringUtf8(ContentNames::kStartupFailurePrefab));
    // Asked for only after OpenPanel, because the panel becomes the instance in its own Awake.
    if (rt::Ref<StartupFailurePanel> failure = StartupFailurePanel::get_Instance())
        failure->SetStepText(currentStepText);
}

rt::Ref<StartupFailurePanel> StartupFailurePanel::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void StartupFailurePanel::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}

void StartupFailurePanel::Start()
{
    if (Alive(quitButton.get()))
        UIInputHook::GetOrAdd(quitButton)->clickHandler = rt::Bind(this, &StartupFailurePanel::OnQuit);
}

void StartupFailurePanel::SetStepText(rt::Ref<rt::String> text)
{
    if (!Alive(stepLabelObject.get()))
        return;
    rt::Ref<UILabel> label = stepLabelObject->GetComponent<UILabel>();
    if (Alive(label.get()))
        label->SetText(Localized(text));
}

void StartupFailurePanel::OnQuit(rt::Ref<OlvexEngine::GameObject>)
{
    LogLine(kQuitLogText);
    OlvexEngine::Application::Quit();
}
