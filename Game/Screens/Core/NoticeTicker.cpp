/*
 * Plays queued notices one after another, with idle as the state that links the steps. Enqueue
 * stores a text under a rising number, Update starts the next one when idle, ShowNext displays it
 * and sets a timer, and HideCurrent clears it and makes the ticker idle again. The write and read
 * numbers turn the dictionary into a first-in, first-out queue. The sprite name on the display
 * doubles as the sign that a notice is showing, and the icon animation runs by it.
 */
#include "Game/Screens/Core/NoticeTicker.h"

#include "Game/Net/GameUtil.h"
#include "Game/Screens/Core/ScreenTexts.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIEngineObjects.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"

#include <string>

namespace
{
rt::Ref<rt::String> Empty()
{
    return rt::NewStringUtf8("");
}
} // namespace

OLX_REGISTER(NoticeTicker, "", rt::kGameImageName)
{
    c.field("display", &NoticeTicker::display, rt::Public);
    c.field("icon", &NoticeTicker::icon, rt::Public);
    c.field("label", &NoticeTicker::label, rt::Public);
    c.field("lastFrameIndex", &NoticeTicker::lastFrameIndex, rt::Public);
    c.field("framePrefix", &NoticeTicker::framePrefix, rt::Public);
    c.field("firstFrameIndex", &NoticeTicker::firstFrameIndex, rt::Public);
    c.ctor(&NoticeTicker::ctor);
    c.method("Awake", &NoticeTicker::Awake);
    c.method("Start", &NoticeTicker::Start);
    c.method("Update", &NoticeTicker::Update);
    c.method("OnDestroy", &NoticeTicker::OnDestroy);
    c.method("HideCurrent", &NoticeTicker::HideCurrent);
}

void NoticeTicker::ctor()
{
    queue = rt::New<Queue>();
    currentText = Empty();
    idle = true;
    frameInterval = 0.1f;
    framePrefix = rt::NewStringUtf8(UIAssetNames::kIconFramePrefix);
    lastFrameIndex = UIAssetNames::kIconFrameCount;
}

rt::Ref<NoticeTicker> NoticeTicker::get_Instance()
{
    return Alive(Instance.get()) ? Instance : nullptr;
}

void NoticeTicker::RegisterInstance()
{
    // A second ticker waking while the first is alive does not take the slot, so get_Instance
    // keeps giving the first.
    if (!Alive(Instance.get()))
        Instance = this;
}

void NoticeTicker::Awake()
{
    RegisterInstance();
}

void NoticeTicker::OnDestroy()
{
    // Only the registered ticker empties the slot; destroying another one leaves the active ticker
    // reachable.
    if (Instance.get() == this)
        Instance = nullptr;
}

rt::Ref<UIAtlasSprite> NoticeTicker::DisplaySprite()
{
    return display->GetComponent<UIAtlasSprite>();
}

void NoticeTicker::Start()
{
    DisplaySprite()->SetSpriteName(Empty());
    currentText = Empty();
    label->SetText(Empty());
}

void NoticeTicker::Enqueue(rt::Ref<rt::String> text)
{
    queue->Add(writeNumber, text);
    ++writeNumber;
}

void NoticeTicker::ShowNext()
{
    display->SetActive(true);
    // The read number moves on at once, so the notice on screen is number readNumber - 1: showing
    // notice 4 leaves it at 5, and HideCurrent removes 5 - 1.
    const int32_t key = readNumber++;
    currentText = queue->get_Item(key);
    DisplaySprite()->SetSpriteName(rt::NewStringUtf8(UIAssetNames::kNoticeShowing));
    // A notice that is a fixed text of the game or the server shows in the player's language.
    label->SetText(Localized(currentText));
    StartCoroutine(GameUtil::DelayedCall(rt::Bind(this, &NoticeTicker::HideCurrent), kShowSeconds));
}

void NoticeTicker::HideCurrent()
{
    queue->Remove(readNumber - 1);
    DisplaySprite()->SetSpriteName(Empty());
    currentText = Empty();
    label->SetText(Empty());
    idle = true;
    display->SetActive(false);
}

void NoticeTicker::Update()
{
    rt::Ref<rt::String> shown = DisplaySprite()->GetSpriteName();
    if (shown && rt::StringToUtf8(shown.get()) == UIAssetNames::kNoticeShowing)
    {
        elapsed += OlvexEngine::Time::get_deltaTime();
        // With 0.25 s gathered and an interval of 0.1 s, steps is 2: the icon moves one frame, 0.2
        // s are taken off and about 0.05 s carry over.
        const int32_t steps = static_cast<int32_t>(elapsed / frameInterval);
        if (steps >= 1)
        {
            // Whole intervals beyond the first are dropped: one frame per update at most.
            if (currentFrameIndex >= lastFrameIndex)
                currentFrameIndex = firstFrameIndex;
            icon->SetSpriteName(rt::NewStringUtf8(rt::StringToUtf8(framePrefix.get()) + std::to_string(currentFrameIndex)));
            elapsed -= static_cast<float>(steps) * frameInterval;
            ++currentFrameIndex;
        }
    }
    else
        icon->SetSpriteName(Empty());
    if (idle && queue->get_Count() >= 1)
    {
        // Stays false for the whole show time, so texts queued meanwhile wait for the first update
        // after HideCurrent.
        idle = false;
        ShowNext();
    }
}
