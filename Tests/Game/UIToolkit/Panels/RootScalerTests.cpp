// UI roots: the active height under each scale mode and fit rule, the pixel-size adjustment, the
// scale applied every frame and the re-anchoring it triggers, and broadcasts to every root.
#include "Game/UIToolkit/Core/Localization.h"
#include "Game/UIToolkit/Core/UIMathUtil.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Core/UIToolkitTexts.h"
#include "Platform/Ravlet/Box.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Tests/Game/UIToolkit/ToolkitTestSupport.h"

#include <string>
#include <vector>

namespace toolkit_test
{
// Counts the re-anchoring messages that reach its object.
class AnchorListener : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(AnchorListener, OlvexEngine::ScriptBehaviour)
public:
    static std::vector<std::string>& Heard()
    {
        static std::vector<std::string> heard;
        return heard;
    }
    void RefreshAnchors() { Heard().push_back("refresh " + U(get_name())); }
    void OnLanguageChanged() { Heard().push_back("language " + U(get_name())); }
    void Greet(int32_t value) { Heard().push_back("greet " + U(get_name()) + " " + std::to_string(value)); }
};
OLX_REGISTER(AnchorListener, "Game.Widgets", "Assembly - Game.dll")
{
    c.method("RefreshAnchors", &AnchorListener::RefreshAnchors);
    c.method("Greet", &AnchorListener::Greet);
    c.method("OnLanguageChanged", &AnchorListener::OnLanguageChanged);
}

namespace
{
using OlvexEngine::Vector3;

class RootScaler : public ToolkitWorld
{
protected:
    void SetUp() override
    {
        ToolkitWorld::SetUp();
        AnchorListener::Heard().clear();
        UIRootScaler::rootList = nullptr; // roots of earlier tests are gone
    }
    rt::Ref<UIRootScaler> MakeRoot(const char* name)
    {
        GO go = MakeObject(name);
        return AddScript<UIRootScaler>(go);
    }
};

TEST_F(RootScaler, ActiveHeightFollowsModeRuleAndScreen)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        bool widthFits, heightFits, shrink;
        int32_t width, height;
        int32_t expected;
    };
    const Case cases[] = {
        {"design, height fits", UIRootScaler::DesignSize, false, true, false, 1024, 768, 720},
        {"design, height fits, wide", UIRootScaler::DesignSize, false, true, false, 2560, 1080, 720},
        {"contain on 4:3", UIRootScaler::DesignSize, true, true, false, 1024, 768, 960},
        {"cover on 4:3", UIRootScaler::DesignSize, false, false, false, 1024, 768, 720},
        {"cover on 21:9", UIRootScaler::DesignSize, false, false, false, 2560, 1080, 540},
        {"contain on 21:9", UIRootScaler::DesignSize, true, true, false, 2560, 1080, 720},
        {"match width", UIRootScaler::DesignSize, true, false, false, 2560, 1080, 540},
        {"on mobile is design", UIRootScaler::DesignSizeOnMobile, true, true, false, 1024, 768, 960},
        {"follow, above max", UIRootScaler::FollowScreen, false, true, false, 2732, 2048, 1536},
        {"follow, below min", UIRootScaler::FollowScreen, false, true, false, 320, 240, 320},
        {"follow, inside", UIRootScaler::FollowScreen, false, true, false, 1920, 1080, 1080},
        {"follow, portrait shrunk", UIRootScaler::FollowScreen, false, true, true, 768, 1024, 1365},
        {"follow, portrait kept", UIRootScaler::FollowScreen, false, true, false, 768, 1024, 1024},
    };
    rt::Ref<UIRootScaler> root = MakeRoot("root");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        root->scaleMode = c.mode;
        root->widthMustFit = c.widthFits;
        root->heightMustFit = c.heightFits;
        root->shrinkPortrait = c.shrink;
        Screen() = {c.width, c.height};
        EXPECT_EQ(root->GetActiveHeight(), c.expected);
    }
}

TEST_F(RootScaler, PixelSizeAdjustment)
{
    rt::Ref<UIRootScaler> root = MakeRoot("root");
    Screen() = {2732, 2048};
    EXPECT_EQ(root->GetPixelSizeAdjustment(), 0.75f);
    EXPECT_EQ(root->GetPixelSizeAdjustmentFor(1), 160.0f) << "heights below 2 count as 2";
    EXPECT_EQ(root->GetPixelSizeAdjustmentFor(1080), 1.0f);
    GO child = MakeChild("child", GO(root->get_gameObject()));
    EXPECT_EQ(UIRootScaler::GetPixelSizeAdjustmentOf(child), 0.75f) << "found above";
    EXPECT_EQ(UIRootScaler::GetPixelSizeAdjustmentOf(MakeObject("loose")), 1.0f) << "no root";
    root->scaleMode = UIRootScaler::DesignSize;
    Screen() = {1024, 768};
    EXPECT_EQ(root->GetPixelSizeAdjustment(), 720.0f / 768.0f);
}

TEST_F(RootScaler, ScalesEachFrameAndReanchorsOnlyOnChange)
{
    rt::Ref<UIRootScaler> root = MakeRoot("root");
    AddScript<AnchorListener>(GO(root->get_gameObject()));
    GO child = MakeChild("child", GO(root->get_gameObject()));
    AddScript<AnchorListener>(child);
    root->scaleMode = UIRootScaler::DesignSize;
    Frame(); // Start scales quietly
    EXPECT_EQ(root->get_transform()->get_localScale().y, 2.0f / 720.0f);
    EXPECT_TRUE(AnchorListener::Heard().empty()) << "the first scale is quiet and later frames see no change";
    Frame();
    EXPECT_TRUE(AnchorListener::Heard().empty());

    root->widthMustFit = true; // contain: 960 on 4:3
    Frame();
    EXPECT_EQ(root->get_transform()->get_localScale().x, 2.0f / 960.0f);
    EXPECT_EQ(AnchorListener::Heard(), (std::vector<std::string>{"refresh root", "refresh child"}));
    Frame();
    EXPECT_EQ(AnchorListener::Heard().size(), 2u) << "once per change";
}

TEST_F(RootScaler, BroadcastsReachEveryEnabledRootTree)
{
    rt::Ref<UIRootScaler> a = MakeRoot("a");
    rt::Ref<UIRootScaler> b = MakeRoot("b");
    rt::Ref<UIRootScaler> off = MakeRoot("off");
    for (auto& root : {a, b, off})
        AddScript<AnchorListener>(MakeChild((U(root->get_name()) + "-leaf").c_str(), GO(root->get_gameObject())));
    off->set_enabled(false);
    MakeObject("silent"); // no receiver anywhere: no error either
    EntryLog log;
    UIRootScaler::BroadcastToRoots(S("Greet"), rt::Ref<rt::Object>(rt::BoxValue(int32_t(7))));
    UIRootScaler::BroadcastToRoots(S(UIToolkitTexts::kRefreshAnchorsMessage));
    EXPECT_EQ(AnchorListener::Heard(), (std::vector<std::string>{"greet a-leaf 7", "greet b-leaf 7", "refresh a-leaf",
                                                                 "refresh b-leaf"}));
    EXPECT_TRUE(log.entries.empty());
    UIRootScaler::BroadcastToRoots(S("Greet"), nullptr);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].message.find(UIToolkitTexts::kNullBroadcastParameter), std::string::npos);
    EXPECT_EQ(AnchorListener::Heard().size(), 4u) << "a null parameter sends nothing";
}
TEST_F(RootScaler, LanguageChangesReachEveryRoot)
{
    Localization::Unload();
    Localization::rootBroadcast = nullptr;
    rt::Ref<UIRootScaler> a = MakeRoot("a");
    AddScript<AnchorListener>(MakeChild("a-leaf", GO(a->get_gameObject())));
    ASSERT_TRUE(Localization::LoadTable(Bytes("KEY,English,Deutsch\nStart,Go,Los\n"), false));
    AnchorListener::Heard().clear();
    Localization::set_CurrentLanguage(S("Deutsch"));
    EXPECT_EQ(AnchorListener::Heard(), (std::vector<std::string>{"language a-leaf"}));
    Localization::Unload();
    Localization::rootBroadcast = nullptr;
}
} // namespace
} // namespace toolkit_test
