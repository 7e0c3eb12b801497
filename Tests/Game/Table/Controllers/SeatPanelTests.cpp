// The seat panels and the table's status widgets: a seated player's name, badge, built-in or
// downloaded face and score, the clock a newly seated panel starts, what A passes on and the others
// drop, the rebuild of every seat with the ready marks, the round label and the idle controls.
#include "Game/App/AvatarCache.h"
#include "Game/Net/GameUtil.h"
#include "Game/Net/NetEvents.h"
#include "Game/UIToolkit/ToolkitWidgets.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/Persistence/ResourceManager.h"
#include "Runtime/Rendering/Textures/TextureInternalCalls.h"
#include "Tests/Game/Table/Controllers/TableControllerSupport.h"

#include <string>

namespace table_controller_test
{
namespace
{
class SeatPanels : public RecordedTableScene
{
protected:
    void SetUp() override
    {
        RecordedTableScene::SetUp();
        RegisterTextureInternalCalls();
        InstallToolkitWidgets();
    }
    void TearDown() override
    {
        AvatarCache::instance = nullptr;
        AvatarCache::pendingUserIds = nullptr;
        RecordedTableScene::TearDown();
    }
    // A texture resource under `path`, named by it.
    void AddTexture(const std::string& path)
    {
        rt::Ref<OlvexEngine::Texture2D> texture = rt::New<OlvexEngine::Texture2D>(2, 2);
        texture->set_name(S(path.c_str()));
        m_Textures.push_back(rt::Handle<OlvexEngine::Texture2D>(texture));
        m_Resources->GetContainer().emplace(path, PPtr<::Object>(static_cast<::Object*>(texture->m_CachedPtr)));
    }
    // The name of the texture the face of the panel at that view position shows ("" for none).
    static std::string FaceTexture(int32_t position)
    {
        GO face = Child(PanelPart(position, TableController::kAvatarChild), TableController::kFaceChild);
        rt::Ref<OlvexEngine::Texture> texture = face->GetComponent<UITextureWidget>()->texture;
        return Alive(texture) ? U(texture->get_name()) : "";
    }
    static std::string LabelOf(int32_t position, const char* part)
    {
        return U(PanelPart(position, part)->GetComponent<UILabel>()->GetText());
    }
    std::vector<rt::Handle<OlvexEngine::Texture2D>> m_Textures;
};

TEST_F(SeatPanels, BuiltInFacesFollowTheGenderAndScoresTheMoneyText)
{
    const struct
    {
        uint16_t face;
        int32_t gender;
        int32_t set;  // ContentNames' face set the table shows
        int64_t score;
        const char* scoreText;
    } cases[] = {
        {3, 1, 1, 9999, "9999"},
        {3, 2, 0, 10000, "1\xE4\xB8\x87"},  // in the money format, then the unit
        {3, 0, 0, 15000, "1.5\xE4\xB8\x87"},
        {6, 1, 1, 0, "0"},
    };
    for (int32_t set = 0; set < 2; ++set)
        for (int32_t face = 0; face < ContentNames::kFaceCount; ++face)
            AddTexture(ContentNames::FacePath(set, face));
    for (const auto& c : cases)
    {
        SCOPED_TRACE("face " + std::to_string(c.face) + " gender " + std::to_string(c.gender));
        Seat(0, 1000, 2, true);
        rt::Ref<GamePlayer> other = Seat(1, 2000, 2);
        other->WordValue = c.face;
        other->FlagA = c.gender;
        other->Score = c.score;
        rt::Ref<TableController> table = Build(kControllers[3]);
        const int32_t position = table->ViewPosition(1);
        EXPECT_TRUE(Child(SeatObject(position), TableController::kPanelChild)->get_activeSelf());
        EXPECT_EQ(LabelOf(position, TableController::kNameLabelChild), "P2000");
        EXPECT_EQ(FaceTexture(position), ContentNames::FacePath(c.set, c.face));
        EXPECT_EQ(LabelOf(position, TableController::kScoreLabelChild), c.scoreText);
        Leave(kControllers[3]);
    }
}

TEST_F(SeatPanels, ACustomFaceAsksTheAvatarCacheAndKeepsTheOldPictureUntilItsUserIsReady)
{
    AddTexture("old");
    AddScript<AvatarCache>(MakeObject("Avatars"));
    Frame();
    ASSERT_TRUE(AvatarCache::get_Instance());
    OlvexEngine::PlayerPrefs::DeleteKey(S("2000"));
    Seat(0, 1000, 2, true);
    Seat(1, 3000, 2);
    rt::Ref<GamePlayer> custom = Seat(2, 2000, 2);
    custom->WordValue = 9;
    rt::Ref<TableController> table = Build(kControllers[3], false);
    const int32_t position = table->ViewPosition(2);
    GO face = Child(PanelPart(position, TableController::kAvatarChild), TableController::kFaceChild);
    face->GetComponent<UITextureWidget>()->texture =
        rt::Ref<OlvexEngine::Texture>(m_Textures.front().get());
    Frame(); // Start
    EXPECT_EQ(OlvexEngine::PlayerPrefs::GetInt(S("2000")), 9) << "the cache keeps the asked version";
    ASSERT_TRUE(AvatarCache::pendingUserIds);
    EXPECT_TRUE(AvatarCache::pendingUserIds->Contains(2000u)) << "and downloads the picture";
    EXPECT_EQ(FaceTexture(position), "old");
    EXPECT_EQ(LoggedLines(TableController::kAvatarLogPrefix), 0);

    // Another user's picture is loaded into that user's seat only.
    NetEvents::RaiseAvatarReady(3000, S("/nowhere/3000.png"));
    EXPECT_EQ(LoggedLines(TableController::kAvatarLogPrefix + std::to_string(table->ViewPosition(1))), 1);
    EXPECT_EQ(LoggedLines(TableController::kAvatarLogPrefix + std::to_string(position)), 0);
    EXPECT_EQ(FaceTexture(position), "old");
    NetEvents::RaiseAvatarReady(2000, S("/nowhere/2000.png"));
    EXPECT_EQ(LoggedLines(TableController::kAvatarLogPrefix + std::to_string(position)), 1);
    OlvexEngine::PlayerPrefs::DeleteKey(S("2000"));
}

// A newly seated player's panel starts the seat's clock: 27 s at B, 22 s elsewhere; the own one
// with the ready clock's expiry, another seat's without an action and with its ready mark hidden.
TEST_F(SeatPanels, ANewlySeatedPlayersClockRunsTheTablesLength)
{
    const double seconds[] = {22.0, 27.0, 22.0, 22.0};
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        Seat(1, 2000, 2);
        GO ready = PanelPart(table->ViewPosition(1), TableController::kReadyMarkChild);
        ready->SetActive(true);
        table->ShowSeatPlayer(1);
        table->ShowSeatPlayer(0);
        EXPECT_FALSE(ready->get_activeSelf());
        Queued();
        // The clocks tick at once, and run out one tick before their length on the test's clock.
        const double length = seconds[kind.letter - 'A'];
        Run(length - 1.5);
        EXPECT_TRUE(View(table->ViewPosition(1))->get_activeSelf());
        EXPECT_TRUE(View(table->ViewPosition(0))->get_activeSelf());
        EXPECT_TRUE(Queued().empty());
        Run(2.0);
        EXPECT_FALSE(View(table->ViewPosition(1))->get_activeSelf());
        if (kind.letter != 'A') // A's expiry leaves for its room scene, which this world cannot load
            EXPECT_EQ(Queued(), (std::vector<Sent>{{202, 103}})) << "the own clock stands the player up";
        Leave(kind);
    }
}

TEST_F(SeatPanels, APassesAFailingPanelOnTheOthersDropIt)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        Seat(1, 2000, 2);
        const int32_t position = table->ViewPosition(1);
        OlvexEngine::Object::DestroyImmediate(
            rt::Ref<OlvexEngine::Object>(PanelPart(position, TableController::kNameLabelChild).get()));
        if (kind.letter == 'A')
            EXPECT_THROW(table->ShowSeatPlayer(1), rt::ManagedThrow);
        else
            EXPECT_NO_THROW(table->ShowSeatPlayer(1));
        EXPECT_TRUE(Child(SeatObject(position), TableController::kPanelChild)->get_activeSelf());
        Leave(kind);
    }
}

// A player the directory does not know: A stops after the badge, the others write the name and
// keep the score; a seat nobody sits on only shows its panel.
TEST_F(SeatPanels, APlayerMissingFromTheDirectoryKeepsWhatAStopsBefore)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        rt::Ref<TableController> table = Build(kind);
        rt::Ref<GamePlayer> stranger = Seat(1, 2000, 2);
        stranger->FlagB = 1;
        data.get()->Players->Remove(2000);
        const int32_t position = table->ViewPosition(1);
        table->ShowSeatPlayer(1);
        EXPECT_TRUE(PanelPart(position, TableController::kBadgeMarkChild)->get_activeSelf());
        EXPECT_EQ(LabelOf(position, TableController::kNameLabelChild), kind.letter == 'A' ? "" : "P2000");
        EXPECT_EQ(LabelOf(position, TableController::kScoreLabelChild), "old score");
        EXPECT_NO_THROW(table->ShowSeatPlayer(2));
        Leave(kind);
    }
}

TEST_F(SeatPanels, TheRebuildClearsEverySeatAndMarksTheReadyPlayersButAtA)
{
    for (const ControllerKind& kind : kControllers)
    {
        SCOPED_TRACE(kind.letter);
        Seat(0, 1000, 2, true);
        Seat(1, 2000, 3);
        rt::Ref<TableController> table = Build(kind);
        for (int32_t p = 1; p <= kind.seats; ++p)
        {
            PanelPart(p, TableController::kNameLabelChild)->GetComponent<UILabel>()->SetText(S("Ann"));
            Child(SeatObject(p), TableController::kPanelChild)->SetActive(true);
        }
        table->RebuildSeats();
        int named = 0, shown = 0;
        for (int32_t p = 1; p <= kind.seats; ++p)
        {
            named += LabelOf(p, TableController::kNameLabelChild).empty() ? 0 : 1;
            shown += Child(SeatObject(p), TableController::kPanelChild)->get_activeSelf() ? 1 : 0;
        }
        EXPECT_EQ(named, 2) << "every seat cleared, the two players drawn again";
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(PanelPart(table->ViewPosition(1), TableController::kReadyMarkChild)->get_activeSelf(),
                  kind.letter != 'A');
        Leave(kind);
    }
}

TEST_F(SeatPanels, TheRoundLabelAndTheIdleControls)
{
    Seat(0, 1000, 2, true);
    rt::Ref<TableController> table = Build(kControllers[1]);
    table->roundLabelObject = MakeChild("Round", controllerObject.ref());
    AddScript<UILabel>(table->roundLabelObject);
    for (int32_t value : {0, -3, 12})
    {
        table->SetRoundLabel(value);
        EXPECT_EQ(U(table->roundLabelObject->GetComponent<UILabel>()->GetText()),
                  std::to_string(value) + TableController::kRoundSuffix);
    }
    const struct
    {
        int32_t status;
        bool readyShown, menuShown;
    } cases[] = {{0, true, false}, {101, false, true}, {102, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        table->gameStatus = c.status;
        table->readyButton->SetActive(false);
        table->menuPanel->SetActive(true);
        table->ShowIdleControls();
        EXPECT_EQ(table->readyButton->get_activeSelf(), c.readyShown);
        EXPECT_EQ(table->menuPanel->get_activeSelf(), c.menuShown);
    }
    table->HideReadyButton();
    EXPECT_FALSE(table->readyButton->get_activeSelf());
}
} // namespace
} // namespace table_controller_test
