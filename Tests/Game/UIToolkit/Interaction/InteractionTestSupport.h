#pragma once
// Interaction components on engine objects: the sprite world (atlases, the test clock) plus the
// classes buttons and tweens act on: box colliders with a physics manager, and lights. A plain
// widget class stands in for any widget.
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIDrawCall.h"
#include "Game/UIToolkit/Panels/UIPanel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Physics/PhysicsInternalCalls.h"
#include "Runtime/Physics/PhysicsManagers.h"
#include "Tests/Game/UIToolkit/SpriteTestSupport.h"
#include "Tests/Services/LogCapture.h"

#include <memory>

namespace toolkit_test
{
class InteractionWidget : public UIWidgetBase
{
    OLX_CLASS(InteractionWidget, UIWidgetBase)
};

// The physics and lighting classes join the engine this program starts, so before it starts.
inline const bool s_InteractionClassesPublished = (PublishPhysicsClasses(), PublishLightingClasses(), true);

class InteractionWorld : public SpriteWorld
{
protected:
    void SetUp() override
    {
        SpriteWorld::SetUp();
        RegisterPhysicsInternalCalls();
        RegisterLightInternalCalls();
        if (GetGameManagerAt(9) == nullptr)
            SetGameManagerAt(9, CreateObjectOfClass(kClassID_PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        ResetStatics();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        m_Log.reset();
        SpriteWorld::TearDown();
        ResetStatics();
    }
    static void ResetStatics()
    {
        UICamera::ResetState();
        UIDrawCall::ReleaseAll();
        UIPanel::GetPanelList()->Clear();
        UIPanel::lastUpdateFrame = -1;
    }
    rt::Ref<InteractionWidget> Widget(const char* name, const GO& parent = GO())
    {
        GO go = parent ? MakeChild(name, parent) : MakeObject(name);
        return AddScript<InteractionWidget>(go);
    }
    // Log lines whose text holds the words.
    int Logged(const char* words)
    {
        int n = 0;
        for (const CapturedLine& line : m_Log->Lines())
            n += line.text.find(words) != std::string::npos ? 1 : 0;
        return n;
    }

    std::unique_ptr<LogCapture> m_Log;
};
} // namespace toolkit_test
