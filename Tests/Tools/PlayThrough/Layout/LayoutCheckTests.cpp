// The play-through kit's layout check on small fixtures: panels of the writer kit's pieces placed
// under the UI root of the start-up scene on the landscape screen (whose own screens are put aside meanwhile), each checked
// once it has been drawn. A label too long for its box, two overlapping buttons, a button partly
// off the screen and a tiny button each fail with the names of the widgets; a popup's frame that
// takes the taps over another panel's button is no overlap, while the same popup without its frame's
// collider is; a table's overlay holds panels of their own, a popup's frame over the table's button
// and a bubble's beside it, whose frame stops no taps; a panel laid out well passes. Then every
// prefab of the screens the data holds (ScreenPrefabChecks.h), each alone at the UI root's centre
// as the panel manager places it, passes the check.
#include "Game/Content/ContentNames.h"
#include "Game/UIToolkit/Core/UITools.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/UIToolkit/Widgets/UIWidgetBase.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tests/Tools/PlayThrough/ScreenPrefabChecks.h"
#include "Tools/DataWriter/Recipes/TablePrefabs.h"

#include <gtest/gtest.h>

#include <map>

namespace playthrough
{
namespace
{
namespace C = ContentNames;
using GO = rt::Ref<OlvexEngine::GameObject>;

rt::Ref<rt::String> Text(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

// UI units a point of the screen spans under the UI root; the fixtures are measured in points.
float s_UnitsPerPoint = 1.0f;

// A copy of the kit's prefab under `parent` at (x, y) points from the parent's centre, `w` x `h`
// points (its collider and caption follow a button's size).
GO Piece(const GO& parent, const char* prefab, const std::string& name, float px, float py, float pw, float ph)
{
    const float x = px * s_UnitsPerPoint, y = py * s_UnitsPerPoint;
    const int32_t width = int32_t(pw * s_UnitsPerPoint + 0.5f), height = int32_t(ph * s_UnitsPerPoint + 0.5f);
    rt::Ref<OlvexEngine::Object> loaded = OlvexEngine::Resources::Load(Text(prefab), OlvexEngine::TypeOf<OlvexEngine::GameObject>());
    GO copy = UITools::InstantiateUnder(parent, GO(rt::As<OlvexEngine::GameObject>(loaded.get())));
    copy->set_name(Text(name));
    copy->get_transform()->set_localPosition(OlvexEngine::Vector3{x, y, 0});
    copy->GetComponent<UIWidgetBase>()->SetSize(width, height);
    if (rt::Ref<OlvexEngine::BoxCollider> box = copy->GetComponent<OlvexEngine::BoxCollider>())
        box->set_size(OlvexEngine::Vector3{float(width), float(height), 1.0f});
    if (rt::Ref<OlvexEngine::Transform> caption = copy->get_transform()->Find(Text(C::kCaptionChild)))
        caption->get_gameObject()->GetComponent<UILabel>()->SetSize(width - 8, height - 8);
    return copy;
}

GO Button(const GO& parent, const std::string& name, float x, float y, float width, float height)
{
    return Piece(parent, C::kButtonPrefab, name, x, y, width, height);
}

// A panel: a frame of that size at (x, y) under the UI root; with `takesTaps`, its frame has a
// collider of its size, as a popup's frame has.
GO Panel(const std::string& name, float width, float height, bool takesTaps = false, GO parent = nullptr)
{
    GO panel = Piece(parent ? parent : NamedObject(C::kUIRoot), C::kFramePrefab, name, 0.0f, 0.0f, width, height);
    if (takesTaps)
    {
        // Drawn over what lies beneath, as a popup's frame stands.
        panel->GetComponent<UIWidgetBase>()->SetDepth(10);
        rt::Ref<UIWidgetBase> frame = panel->GetComponent<UIWidgetBase>();
        rt::Ref<OlvexEngine::BoxCollider> box = panel->AddComponent<OlvexEngine::BoxCollider>();
        box->set_isTrigger(true);
        box->set_size(OlvexEngine::Vector3{float(frame->GetWidth()), float(frame->GetHeight()), 1.0f});
    }
    return panel;
}

void Label(const GO& parent, const std::string& name, const std::string& text, float width, float height,
           int32_t overflow)
{
    GO go = Piece(parent, C::kLabelPrefab, name, 0.0f, 0.0f, width, height);
    rt::Ref<UILabel> label = go->GetComponent<UILabel>();
    label->SetOverflowMethod(overflow);
    label->SetText(Text(text));
}

// One fixture: the panels it makes, and what the check must say of them: every fault holds one of
// `faults` (in any order), one fault per entry.
struct Fixture
{
    const char* name;
    std::function<void()> make;
    std::vector<std::string> faults;
};

// On the 568 x 320 point screen, from its centre.
const Fixture kFixtures[] = {
    {"a panel laid out well",
     [] {
         GO panel = Panel("Clean", 350, 200);
         Button(panel, "Left", -85, -50, 120, 50);
         Button(panel, "Right", 85, -50, 120, 50);
         Label(panel, "Title", "Fine", 150, 20, UILabel::ShrinkContent);
     },
     {}},
    {"a label too long",
     [] {
         GO panel = Panel("Labels", 350, 200);
         Label(panel, "Clipped", "A caption far too long for its little box", 60, 15, UILabel::ClipContent);
         // Too narrow a box for one letter, tall enough for a letter a line: each stands out of it.
         Label(panel, "Narrow", "Wide", 3, 100, UILabel::ClipContent);
     },
     {"the label Labels/Clipped cuts \"A caption far too long for its little box\" to",
      "the label Labels/Narrow prints \"Wide\" in"}},
    {"two overlapping buttons",
     [] {
         GO panel = Panel("Overlap", 350, 200);
         Button(panel, "First", -30, 0, 120, 50);
         Button(panel, "Second", 30, 10, 120, 50);
     },
     {"Overlap/First and Overlap/Second overlap: both take taps on 254.0,145.0 to 314.0,185.0 points"}},
    {"a button partly off the screen",
     [] {
         GO panel = Panel("Edge", 350, 200);
         // Its right half reaches past the screen's right edge, 284 points from the centre.
         Button(panel, "Out", 260, 0, 100, 50);
     },
     {"Edge/Out lies partly off the 568.0 x 320.0 screen: 494.0,135.0 to 594.0,185.0 points",
      "Edge/Out/Label lies partly off the 568.0 x 320.0 screen"}},
    {"a tiny button",
     [] {
         GO panel = Panel("Small", 350, 200);
         Button(panel, "Tiny", 0, 0, 30, 20);
     },
     {"Small/Tiny takes taps on 30.0 x 20.0 points, less than 44 x 44"}},
    {"a popup's frame over another panel's button",
     [] {
         GO base = Panel("Base", 450, 250);
         Button(base, "Under", 0, 0, 120, 50);
         GO popup = Panel("Popup", 300, 150, true);
         Button(popup, "Over", 20, 0, 120, 50)->GetComponent<UIWidgetBase>()->SetDepth(11);
     },
     {}},
    {"a popup whose frame takes no taps",
     [] {
         GO base = Panel("Base", 450, 250);
         Button(base, "Under", 0, 0, 120, 50);
         GO popup = Panel("Popup", 300, 150, false);
         Button(popup, "Over", 20, 0, 120, 50);
     },
     {"Base/Under and Popup/Over overlap: both take taps on 244.0,135.0 to 344.0,185.0 points"}},
    {"a popup in a table's overlay over the table's button",
     [] {
         GO base = Panel("Base", 450, 250);
         Button(base, "Under", 0, 0, 120, 50);
         // The overlay holds the table's popups and bubbles; each is a panel of its own.
         GO overlay = OlvexEngine::GameObject::New(Text(TablePrefabNames::kOverlay));
         overlay->get_transform()->set_parent(NamedObject(C::kUIRoot)->get_transform());
         overlay->get_transform()->set_localPosition(OlvexEngine::Vector3{0, 0, 0});
         overlay->get_transform()->set_localScale(OlvexEngine::Vector3{1, 1, 1});
         Button(Panel("Bubble", 100, 50, false, overlay), "Phrase", 0, 0, 100, 50);
         GO popup = Panel("Popup", 300, 150, true, overlay);
         Button(popup, "Over", 20, 0, 120, 50);
     },
     // The popup's frame stops the taps over both; the bubble's stops none.
     {"Base/Under and Overlay/Bubble/Phrase overlap"}},
};

std::map<std::string, std::vector<std::string>> s_Faults;

std::map<std::string, std::vector<std::string>> s_PrefabFaults;

class LayoutCheck : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_Run = &RunOnce([](ClientRun& run) {
            run.screen = kLandscapeScreenAtOnePixel;
            screen_prefabs::ThenPutStartupScreensAside(run);
            run.Then("the units of a point", [](ClientRun&) {
                s_UnitsPerPoint = float(NamedObject(C::kUIRoot)->GetComponent<UIRootScaler>()->GetActiveHeight()) /
                                  Screen::Main().Bounds().size.height;
                return true;
            });
            for (const Fixture& fixture : kFixtures)
            {
                auto made = std::make_shared<std::vector<GO>>();
                run.Then(std::string("make ") + fixture.name, [&fixture, made](ClientRun&) {
                    rt::Ref<OlvexEngine::Transform> root = NamedObject(C::kUIRoot)->get_transform();
                    const int32_t before = root->get_childCount();
                    fixture.make();
                    for (int32_t i = before; i < root->get_childCount(); ++i)
                        made->push_back(root->GetChild(i)->get_gameObject());
                    return true;
                });
                run.Then("drawn once", [](ClientRun&) { return true; });
                run.Then(std::string("check ") + fixture.name, [&fixture, made](ClientRun&) {
                    s_Faults[fixture.name] = LayoutFaults();
                    for (const GO& go : *made)
                        OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()), false);
                    return true;
                });
            }
            screen_prefabs::AddPrefabChecks(run, &s_PrefabFaults);
        }, 120.0);
    }
    void SetUp() override { ASSERT_EQ(s_Run->exitCode, 0) << s_Run->error << "\n" << s_Run->log; }
    static inline const RunResult* s_Run = nullptr;
};

TEST_F(LayoutCheck, NoStepTimedOut)
{
    EXPECT_EQ(s_Run->failures, std::vector<std::string>{});
}

TEST_F(LayoutCheck, EveryScreenPrefabAlonePassesTheCheck)
{
    screen_prefabs::ExpectEveryPrefabPassed(s_PrefabFaults);
}

TEST_F(LayoutCheck, EachFixtureFailsWithTheNamesOfItsWidgetsOrPasses)
{
    for (const Fixture& fixture : kFixtures)
    {
        SCOPED_TRACE(fixture.name);
        ASSERT_EQ(s_Faults.count(fixture.name), 1u) << "not checked";
        const std::vector<std::string>& faults = s_Faults.at(fixture.name);
        std::string all;
        for (const std::string& fault : faults)
            all += "\n  " + fault;
        EXPECT_EQ(faults.size(), fixture.faults.size()) << all;
        for (const std::string& expected : fixture.faults)
            EXPECT_EQ(std::count_if(faults.begin(), faults.end(),
                                    [&](const std::string& f) { return f.find(expected) != std::string::npos; }),
                      1)
                << expected << all;
    }
}

// The language check's reading of one text: a Latin word is two ASCII letters in a row, a single
// one a unit; a known name is left out wherever it stands, the longest first.
TEST(LanguageCheck, ATextIsInTheOtherLanguageByItsWordsTheKnownNamesLeftOut)
{
    const std::vector<std::string> names = {"玩家", "Bot", "Bot 12", "对手333"};
    const struct
    {
        const char* text;
        bool chinese;
        bool other;
    } cases[] = {
        {"出牌", true, false},
        {"12.24万", true, false},
        {"第1局 / 共3局", true, false},
        {"Meld 3", true, true},            // a word drawn in English at a Chinese table
        {"碰三张 Auto", true, true},
        {"x2", true, false},               // one letter: a unit or a mark
        {"122.4K", false, false},
        {"Bot", true, false},              // a name alone
        {"Bot 12: 你好", true, false},     // a name in a sentence, the longer name first
        {"Bots", true, true},              // a name is a whole word
        {"Play", false, false},
        {"出牌", false, true},
        {"Round 1 / 3", false, false},
        {"玩家 wins", false, false},       // a name in an English sentence
        {"对手333 won 100", false, false},
        {"Winner：", false, true},         // a full-width sign
    };
    for (const auto& c : cases)
        EXPECT_EQ(InOtherLanguage(c.text, c.chinese, names), c.other) << c.text << (c.chinese ? " (Chinese)" : " (English)");
}
} // namespace
} // namespace playthrough
