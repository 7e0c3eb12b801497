/*
 * Turns frame time into steps of a length that is kept as a number and then copied to the widget
 * and the label. SetState picks the phase, Update decides when a step is due, and Step moves the
 * length and returns the bar to idle by itself. The two concrete bars add a maximum width and an
 * instance of their own.
 */
#include "Game/Screens/Lobby/AvatarBars.h"

#include "Game/Screens/Lobby/LobbyBridge.h"
#include "Game/Screens/ScreenSupport.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

OLX_REGISTER(AvatarTransferBar, "", rt::kGameImageName)
{
    c.abstract_();
    c.ctor(&AvatarTransferBar::ctor);
    c.field("barWidget", &AvatarTransferBar::barWidget, rt::Public);
    c.field("container", &AvatarTransferBar::container, rt::Public);
    c.field("percentLabel", &AvatarTransferBar::percentLabel, rt::Public);
    c.field("maxWidth", &AvatarTransferBar::maxWidth, rt::Public);
    c.field("state", &AvatarTransferBar::state, rt::Public);
    c.field("stepInterval", &AvatarTransferBar::stepInterval, rt::Public);
    c.method("Update", &AvatarTransferBar::Update);
}

OLX_REGISTER(AvatarDownloadBar, "", rt::kGameImageName)
{
    c.ctor(&AvatarDownloadBar::ctor);
    c.method("Awake", &AvatarDownloadBar::Awake);
}

OLX_REGISTER(AvatarUploadBar, "", rt::kGameImageName)
{
    c.ctor(&AvatarUploadBar::ctor);
    c.method("Awake", &AvatarUploadBar::Awake);
}

void AvatarTransferBar::ctor()
{
    // maxWidth is not set here: the derived constructors call this one first and then store
    // theirs.
    state = kIdle;
    stepInterval = kStepInterval;
    accumulator = 0.0f;
    length = 0;
}

void AvatarTransferBar::SetState(int32_t value)
{
    state = value;
    if (Alive(container.get()))
        container->SetActive(true);
}

void AvatarTransferBar::Update()
{
    // With an interval of 0.1, a carried total of 0.25 s gives 2 due steps: 0.2 is taken off, 0.05
    // stays and Step runs once.
    accumulator += OlvexEngine::Time::get_deltaTime();
    const int32_t due = int32_t(accumulator / stepInterval);
    if (due < 1)
        return;
    accumulator -= stepInterval * float(due);
    Step();
}

void AvatarTransferBar::Step()
{
    if (state != kRunning && state != kFinishing)
        return;
    if (state == kFinishing)
    {
        // For a maximum of 160 the bar grows while below 140, so one at 150 is emptied by its next
        // finishing step.
        if (length < maxWidth - 20)
            length += 20;
        else
        {
            length = 0;
            if (Alive(container.get()))
                container->SetActive(false);
            state = kIdle;
        }
    }
    else if (length < maxWidth - 10)
        length += 5;
    // Also reached in the step that hides the container, so the bar is already back at 0 when
    // shown again.
    if (rt::Ref<UIWidgetBase> widget = Alive(barWidget.get()) ? barWidget->GetComponent<UIWidgetBase>() : nullptr)
        widget->SetWidth(length);
    // Whole-number share, 0 for a maximum of 0: a running download bar halts at 150 of 160 and
    // shows 93%.
    if (rt::Ref<UILabel> label = Alive(percentLabel.get()) ? percentLabel->GetComponent<UILabel>() : nullptr)
        label->SetText(ScreenText(std::to_string(maxWidth > 0 ? length * 100 / maxWidth : 0) + kPercentSuffix));
}

rt::Ref<AvatarDownloadBar> AvatarDownloadBar::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void AvatarDownloadBar::ctor()
{
    AvatarTransferBar::ctor();
    maxWidth = kMaxWidth;
}

void AvatarDownloadBar::Awake()
{
    // The first live bar keeps the place; a later one takes it only once that one is gone.
    if (!Alive(Instance.get()))
        Instance = this;
    // The avatar cache reaches the bar through the screen bridge.
    InstallLobbyBridge();
}

rt::Ref<AvatarUploadBar> AvatarUploadBar::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void AvatarUploadBar::ctor()
{
    AvatarTransferBar::ctor();
    maxWidth = kMaxWidth;
}

void AvatarUploadBar::Awake()
{
    if (!Alive(Instance.get()))
        Instance = this;
}
