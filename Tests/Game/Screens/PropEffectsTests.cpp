// A thrown prop on the test's clock: the screen shake's jitter and return, the arc that lands by
// its call, the straight flight that lands on the target, the hit frames (one image per update,
// none past the last), kind 1002's burst, the floating text and its end, a hit and its text kept
// whole on the screen by its edge, and kinds that do not fly.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Widgets/UIAssetNames.h"
#include "Game/UIToolkit/Widgets/UIAtlasSprite.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Runtime/EngineAPI/Rendering/CameraApi.h"
#include "Runtime/EngineAPI/Maths/Geometry.h"
#include "Runtime/Rendering/Cameras/Camera.h"
#include "Runtime/Rendering/Cameras/ScreenManager.h"
#include "Tests/Game/Screens/ScreensTestSupport.h"

#include <cmath>

namespace screens_test
{
namespace
{
using OlvexEngine::Vector3;

// The shake moves a camera: cameras must be known before the test programme's engine starts.
const bool s_ShakeCameraPublished = (PublishCameraClass(), true);

class PropThrows : public ScreensWorld
{
protected:
    void SetUp() override
    {
        ScreensWorld::SetUp();
        (void)s_ShakeCameraPublished;
        ScreenShake::instance = nullptr;
        SetTarget(Vector3(0, 0, 0));
        GO hit = Prefab(ContentNames::kPropHitPrefab, "PropHit");
        rt::Ref<PropHitAnimation> animation = AddScript<PropHitAnimation>(hit);
        animation->sprite = AddScript<UIAtlasSprite>(MakeChild("Frames", hit));
        animation->burst = MakeChild("Burst", hit);
        AddScript<UIAtlasSprite>(animation->burst);
        animation->burst->SetActive(false);
        GO label = Prefab(ContentNames::kPropHitLabelPrefab, "PropHitLabel");
        AddScript<PropHitLabel>(label)->label = AddScript<UILabel>(MakeChild("Text", label));
    }
    void TearDown() override
    {
        SetTarget(Vector3(0, 0, 0));
        ScreenShake::instance = nullptr;
        ScreensWorld::TearDown();
    }
    static void SetTarget(Vector3 at)
    {
        GameGlobals::PropTargetPosition[0] = at.x;
        GameGlobals::PropTargetPosition[1] = at.y;
        GameGlobals::PropTargetPosition[2] = at.z;
    }
    static std::string Name(const rt::Ref<UIAtlasSprite>& sprite)
    {
        rt::Ref<rt::String> name = sprite->GetSpriteName();
        return name ? rt::StringToUtf8(name.get()) : "";
    }
    // A flight at `from` with the four kinds' icons, hidden.
    rt::Ref<PropFlyEffect> MakeFlight(Vector3 from)
    {
        GO go = MakeChild("Flight", m_Root);
        go->get_transform()->set_position(from);
        rt::Ref<PropFlyEffect> fly = AddScript<PropFlyEffect>(go);
        fly->icons = rt::NewArray<GO>(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            GO icon = MakeChild(("Icon" + std::to_string(i)).c_str(), go);
            AddScript<UIAtlasSprite>(icon);
            icon->SetActive(false);
            (*fly->icons)[i] = icon;
        }
        return fly;
    }
    // A hit animation as the flight makes it: under the UI root, set up, started.
    rt::Ref<PropHitAnimation> MakeHit(const char* frames, int32_t count)
    {
        GO go = MakeChild("Hit", m_Root);
        rt::Ref<PropHitAnimation> hit = AddScript<PropHitAnimation>(go, false);
        hit->sprite = AddScript<UIAtlasSprite>(MakeChild("Frames", go));
        hit->sprite->SetSpriteName(S("left over"));
        hit->burst = MakeChild("Burst", go);
        AddScript<UIAtlasSprite>(hit->burst);
        hit->burst->SetActive(false);
        hit->Setup(S(frames), count);
        hit->Start();
        return hit;
    }
    static GO Copy(const char* prefabName)
    {
        return Find(ContentNames::InstanceName(prefabName));
    }
};

TEST_F(PropThrows, ShakeJittersAtMostTwentyTimesASecondAndReturnsToTheFullView)
{
    GO eye = MakeObject("Eye");
    rt::Ref<OlvexEngine::Camera> camera = eye->AddComponent<OlvexEngine::Camera>();
    rt::Ref<ScreenShake> shake = AddScript<ScreenShake>(MakeObject("Shake"), false);
    shake->shakenCamera = camera;
    shake->Awake();
    shake->Start();
    EXPECT_EQ(ScreenShake::get_Instance().get(), shake.get());
    shake->StartShake();

    int jitters = 0;
    OlvexEngine::Rect last = camera->get_rect();
    float spent = 0.0f;
    while (shake->shaking)
    {
        shake->Advance(1.0f / 60.0f);
        spent += 1.0f / 60.0f;
        ASSERT_LT(spent, 1.1f) << "the shake never ended";
        const OlvexEngine::Rect now = camera->get_rect();
        if (!shake->shaking)
            break;
        EXPECT_LE(std::fabs(now.x), 0.02f);
        EXPECT_LE(std::fabs(now.y), 0.02f);
        EXPECT_EQ(now.width, 1.0f);
        EXPECT_EQ(now.height, 1.0f);
        if (now.x != last.x || now.y != last.y)
            ++jitters;
        last = now;
    }
    EXPECT_NEAR(spent, 1.0f, 1.0f / 60.0f + 1e-4f);
    EXPECT_GE(jitters, 10);
    EXPECT_LE(jitters, 20);
    const OlvexEngine::Rect after = camera->get_rect();
    EXPECT_EQ(after.x, 0.0f);
    EXPECT_EQ(after.y, 0.0f);
    EXPECT_EQ(after.width, 1.0f);
    EXPECT_EQ(after.height, 1.0f);
    // Reset: the next shake lasts a full second again; without a start nothing moves.
    EXPECT_EQ(shake->remaining, 1.0f);
    shake->Advance(0.5f);
    EXPECT_EQ(camera->get_rect().x, 0.0f);
    EXPECT_EQ(shake->remaining, 1.0f);

    // The brick's hit starts the shake while it plays.
    rt::Ref<PropHitAnimation> brick = MakeHit(UIAssetNames::kPropHitPrefixes[3], 5);
    EXPECT_EQ(brick->kind, 1004);
    brick->Advance(0.01f);
    EXPECT_TRUE(shake->shaking);
    rt::Ref<PropHitAnimation> bomb = MakeHit(UIAssetNames::kPropHitPrefixes[2], 6);
    shake->StopShake();
    bomb->Advance(0.01f);
    EXPECT_FALSE(shake->shaking);
}

TEST_F(PropThrows, ArcArrivesByItsCallWhereverTheIconIs)
{
    SetTarget(Vector3(3.0f, 1.0f, 0.0f));
    rt::Ref<PropFlyEffect> fly = MakeFlight(Vector3(-3.0f, 0.0f, 0.0f));
    GO flight = fly->get_gameObject();
    GO icon = (*fly->icons)[0];
    fly->Launch(1001);
    EXPECT_TRUE(icon->get_activeSelf());
    EXPECT_EQ(Name(icon->GetComponent<UIAtlasSprite>()), std::string(UIAssetNames::kPropPrefix) + "1001");
    EXPECT_EQ(U(fly->frameText), UIAssetNames::kPropHitPrefixes[0]);
    EXPECT_EQ(fly->frameCount, 7);
    EXPECT_TRUE(fly->flying);

    const float before = Vector3::Distance(icon->get_transform()->get_position(), Vector3(3.0f, 1.0f, 0.0f));
    Frames(54); // 1.6875 s
    EXPECT_TRUE(Alive(flight));
    EXPECT_FALSE(Copy("PropHit"));
    const Vector3 late = icon->get_transform()->get_position();
    EXPECT_LT(Vector3::Distance(late, Vector3(3.0f, 1.0f, 0.0f)), before);
    Frames(2); // the call comes in the first frame past 1.7 s, the object goes at its end
    EXPECT_FALSE(Alive(flight));
    GO hit = Copy("PropHit");
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->get_transform()->get_parent()->get_gameObject().get(), m_Root.get());
    const Vector3 placed = hit->get_transform()->get_position();
    EXPECT_NEAR(placed.x, 3.0f, 1e-5f);
    EXPECT_NEAR(placed.y, 1.0f, 1e-5f);
    rt::Ref<PropHitAnimation> animation = hit->GetComponent<PropHitAnimation>();
    EXPECT_EQ(U(animation->frameText), UIAssetNames::kPropHitPrefixes[0]);
    EXPECT_EQ(animation->frameCount, 7);
    EXPECT_EQ(animation->kind, 1001);
    EXPECT_TRUE(animation->active);
}

TEST_F(PropThrows, StraightFlightLandsOnTheTargetTurningOnTheWay)
{
    const Vector3 target(1.2f, -0.7f, 0.0f);
    SetTarget(target);
    rt::Ref<PropFlyEffect> fly = MakeFlight(Vector3(0, 0, 0));
    const GO flight = fly->get_gameObject();
    GO icon = (*fly->icons)[2];
    fly->Launch(1003);
    EXPECT_FALSE(fly->flying);
    EXPECT_EQ(fly->frameCount, 6);
    int steps = 0;
    while (fly->frameText)
    {
        const Vector3 was = icon->get_transform()->get_position();
        fly->Advance(1.0f / 32.0f);
        const Vector3 now = icon->get_transform()->get_position();
        if (fly->frameText) // still flying: one speed step closer
            EXPECT_NEAR(Vector3::Distance(was, now), 3.6f / 32.0f, 1e-4f);
        ASSERT_LT(++steps, 100) << "never arrived";
    }
    const Vector3 landed = icon->get_transform()->get_position();
    EXPECT_LT(Vector3::LengthSquared(Vector3::op_Subtraction(landed, target)), 1e-10f);
    EXPECT_NE(icon->get_transform()->get_localEulerAngles().z, 0.0f);
    // A landing does not land twice.
    fly->Arrive();
    Frame();
    EXPECT_FALSE(Alive(flight));
    int live = 0;
    rt::Ref<OlvexEngine::Transform> root = m_Root->get_transform();
    for (int32_t i = 0; i < root->get_childCount(); ++i)
        live += U(root->GetChild(i)->get_gameObject()->get_name()) == ContentNames::InstanceName("PropHit") ? 1 : 0;
    EXPECT_EQ(live, 1);
}

TEST_F(PropThrows, KindsThatDoNotFlyShowAndMakeNothing)
{
    for (int32_t kind : {0, 1000, 1005, 3000})
    {
        SCOPED_TRACE(kind);
        rt::Ref<PropFlyEffect> fly = MakeFlight(Vector3(0, 0, 0));
        fly->Launch(kind);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FALSE((*fly->icons)[i]->get_activeSelf());
        EXPECT_FALSE(fly->frameText);
        Frames(64);
        EXPECT_TRUE(Alive(fly->get_gameObject()));
        EXPECT_FALSE(Copy("PropHit"));
        UITools::DestroyObjectSafe(rt::Ref<OlvexEngine::Object>(fly->get_gameObject()));
        Frame();
    }
}

TEST_F(PropThrows, HitShowsOneImagePerUpdateAndEndsAfterTheLast)
{
    rt::Ref<PropHitAnimation> hit = MakeHit(UIAssetNames::kPropHitPrefixes[2], 6);
    const GO go = hit->get_gameObject();
    EXPECT_EQ(hit->kind, 1003);
    EXPECT_EQ(Name(hit->sprite), "");
    // A slow frame moves one image on and keeps what is left of the intervals.
    hit->Advance(0.5f);
    EXPECT_EQ(Name(hit->sprite), "hit_bomb_0");
    EXPECT_NEAR(hit->elapsed, 0.1f, 1e-5f);
    hit->Advance(0.05f);
    EXPECT_EQ(Name(hit->sprite), "hit_bomb_0");
    std::vector<std::string> shown{"hit_bomb_0"};
    for (int i = 0; i < 5; ++i)
    {
        hit->Advance(0.2f);
        shown.push_back(Name(hit->sprite));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"hit_bomb_0", "hit_bomb_1", "hit_bomb_2", "hit_bomb_3", "hit_bomb_4",
                                               "hit_bomb_5"}));
    EXPECT_FALSE(Copy("PropHitLabel"));
    hit->Advance(0.2f);
    EXPECT_EQ(Name(hit->sprite), "hit_bomb_5") << "no image past the last";
    EXPECT_FALSE(hit->active);
    GO label = Copy("PropHitLabel");
    ASSERT_TRUE(label);
    EXPECT_EQ(U(label->GetComponent<PropHitLabel>()->label->GetText()), PropHitLabel::kTexts[2]);
    Frame();
    EXPECT_FALSE(Alive(go));
}

TEST_F(PropThrows, FlowerTurnsBurstsAndEndsOnceAfterASecond)
{
    SetTarget(Vector3(0.5f, 0.25f, 0.0f));
    rt::Ref<PropHitAnimation> hit = MakeHit(UIAssetNames::kPropHitPrefixes[1], 6);
    const GO go = hit->get_gameObject();
    hit->set_enabled(true);
    EXPECT_EQ(hit->kind, 1002);
    Frame();
    EXPECT_EQ(Name(hit->sprite), UIAssetNames::kPropHitPrefixes[1]);
    EXPECT_TRUE(hit->burst->get_activeSelf());
    EXPECT_EQ(Name(hit->burst->GetComponent<UIAtlasSprite>()), UIAssetNames::kPropHitBurst);
    const float turned = hit->sprite->get_transform()->get_localEulerAngles().z;
    EXPECT_NE(turned, 0.0f);
    Frames(30);
    EXPECT_TRUE(Alive(go));
    EXPECT_FALSE(Copy("PropHitLabel"));
    Frames(3);
    EXPECT_FALSE(Alive(go));
    GO label = Copy("PropHitLabel");
    ASSERT_TRUE(label);
    rt::Ref<PropHitLabel> text = label->GetComponent<PropHitLabel>();
    EXPECT_EQ(U(text->label->GetText()), PropHitLabel::kTexts[1]);

    // The text floats towards ten units above the target and goes after 2.0 s.
    const float startY = label->get_transform()->get_position().y;
    EXPECT_NEAR(startY, 0.25f, 0.02f); // made at the target, a frame's rise or two ago
    Frames(32);
    EXPECT_NEAR(text->target.y, 10.25f, 1e-5f);
    EXPECT_NEAR(label->get_transform()->get_position().y, startY + 0.2f, 0.01f);
    Frames(31);
    EXPECT_TRUE(Alive(label));
    Frames(2);
    EXPECT_FALSE(Alive(label));
}

// A receiver's avatar by the screen's corner: the hit and then its text are made as near it as keeps
// them whole on the UI camera's screen (the text with room for its rise), at the target's depth,
// and the text rises straight up from where it was made.
TEST_F(PropThrows, AHitByTheScreensCornerAndItsTextAreMadeWholeOnTheScreen)
{
    class TestScreenManager : public ScreenManager
    {
    public:
        int Width() const override { return toolkit_test::Screen().width; }
        int Height() const override { return toolkit_test::Screen().height; }
    } screen;
    PublishScreenManager(&screen);
    rt::Ref<OlvexEngine::Camera> camera = MakeObject(ContentNames::kUICamera)->AddComponent<OlvexEngine::Camera>();
    camera->set_orthographic(true);
    camera->set_orthographicSize(1.0f);
    camera->get_transform()->set_position(Vector3(0, 0, -5));
    // The root's units as a 768-high screen's, so a widget of 100 is a few tenths of the screen.
    m_Root->get_transform()->set_localScale(Vector3(1.0f / 384.0f, 1.0f / 384.0f, 1.0f));
    const float aspect = float(toolkit_test::Screen().width) / float(toolkit_test::Screen().height);
    const Vector3 at(-aspect + 0.02f, 0.95f, 0.0f); // the top left corner's avatar
    SetTarget(at);
    // Whole on the screen: every corner of its widgets inside the viewport, `rise` free above.
    auto onScreen = [&camera](const GO& made, float rise) {
        rt::Ref<rt::Array<rt::Ref<UIWidgetBase>>> widgets = made->GetComponentsInChildren<UIWidgetBase>(true);
        EXPECT_GT(widgets->Length(), 0);
        for (int32_t i = 0; i < widgets->Length(); ++i)
        {
            rt::Ref<UIAnchoredRect::Points> corners = (*widgets)[i]->GetWorldCornerPoints();
            for (int32_t k = 0; k < 4; ++k)
            {
                const Vector3 c = (*corners)[k];
                const Vector3 low = camera->WorldToViewportPoint(c);
                const Vector3 high = camera->WorldToViewportPoint(Vector3(c.x, c.y + rise, c.z));
                EXPECT_GE(low.x, -1e-4f);
                EXPECT_LE(low.x, 1.0f + 1e-4f);
                EXPECT_GE(low.y, -1e-4f);
                EXPECT_LE(high.y, 1.0f + 1e-4f);
            }
        }
    };

    rt::Ref<PropFlyEffect> fly = MakeFlight(Vector3(0, 0, 0));
    fly->Launch(1003);
    fly->Arrive();
    GO hit = Copy("PropHit");
    ASSERT_TRUE(hit);
    onScreen(hit, 0.0f);
    EXPECT_GT(hit->get_transform()->get_position().x, at.x) << "moved in from the left edge";
    EXPECT_EQ(hit->get_transform()->get_position().z, at.z) << "at the target's depth";

    hit->GetComponent<PropHitAnimation>()->Finish();
    GO label = Copy("PropHitLabel");
    ASSERT_TRUE(label);
    const float rise = PropHitLabel::kRiseSpeed * PropHitLabel::kShownSeconds;
    onScreen(label, rise);
    const Vector3 made = label->get_transform()->get_position();
    EXPECT_GT(made.x, at.x);
    EXPECT_LT(made.y, at.y) << "low enough to rise in sight";
    EXPECT_EQ(made.z, at.z);
    Frame();
    EXPECT_EQ(label->GetComponent<PropHitLabel>()->target.x, made.x) << "straight up";
    PublishScreenManager(nullptr);
}

TEST_F(PropThrows, UnknownKindLeavesTheLabelAsItIs)
{
    GO go = MakeChild("Text", m_Root);
    rt::Ref<PropHitLabel> text = AddScript<PropHitLabel>(go, false);
    text->label = AddScript<UILabel>(MakeChild("Label", go));
    text->label->SetText(S("kept"));
    text->SetKind(1005);
    EXPECT_EQ(U(text->label->GetText()), "kept");
    text->SetKind(1004);
    EXPECT_EQ(U(text->label->GetText()), PropHitLabel::kTexts[3]);
}
} // namespace
} // namespace screens_test
