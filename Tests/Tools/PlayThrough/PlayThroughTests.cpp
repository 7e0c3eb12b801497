// One play-through of the real client over the writer's data: the start-up scene comes up with its
// login frame and the last frame reads back; a tap on the account box selects it; every sound the
// content names plays from the resources table through an audio source into the sound system's file
// output for its whole length; every path of the resources table loads
// with its kind and an absent path gives null; every scene loads by name through the game's engine
// bridge with exactly one UI root, UI camera and panel-manager object, and the services object of
// the start-up scene is kept across loads and not duplicated when the start-up scene loads again;
// the bridge's log reaches the engine log; the card rules read their tables from the data; the
// services' prefabs hold their components; the screens' scenes pass the layout check as they come up;
// the data allows the landscape orientations only.
#include "Game/Content/ContentNames.h"
#include "Game/Net/GameGlobals.h"
#include "Game/Net/HostBridges.h"
#include "Classes/Screen/ScreenManager.h"
#include "Game/Screens/Core/PanelManager.h"
#include "Game/Screens/Login/StartupCheckScreen.h"
#include "Game/Screens/Table/PlayerInfo.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Screens/Table/SeatViews.h"
#include "Game/Screens/Table/TableChat.h"
#include "Game/Screens/Table/TableCountdowns.h"
#include "Game/Table/CardFace.h"
#include "Game/Table/TableController.h"
#include "Game/UIToolkit/Input/UICamera.h"
#include "Game/UIToolkit/Panels/UIRootScaler.h"
#include "Game/UIToolkit/Widgets/UILabel.h"
#include "Game/App/ReliefPanel.h"
#include "Game/App/RoomEntryButton.h"
#include "Game/App/ServicesHolder.h"
#include "Runtime/Audio/AudioManagers.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/Media/AudioApi.h"
#include "Runtime/EngineAPI/Physics/PhysicsApi.h"
#include "Runtime/EngineAPI/Rendering/TextureApi.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Runtime/Startup/PlayerSettings.h"
#include "Tests/Platform/FMOD/AudioTestSupport.h"
#include "Tests/Services/LogCapture.h"
#include "Tests/Tools/PlayThrough/PlayThroughKit.h"
#include "Tools/DataWriter/Recipes/Scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <set>

namespace playthrough
{
namespace
{
namespace C = ContentNames;

constexpr const char* kLogLine = "play-through log line";

// What one scene load showed once it was loaded.
struct SceneVisit
{
    std::string loadedName;
    int refreshes = -1; // display refreshes from the request until the scene was loaded
    int roots = 0, cameras = 0, panelManagers = 0, services = 0;
    bool sameServices = false; // the services object is the one the start-up scene made first
    bool ownManager = false;   // the panel manager singleton is this scene's, with the screens' bridge
};

// What a table scene's controller found in its scene once it was loaded.
struct TableSceneSeen
{
    char controller = '?';             // the class whose instance woke, 'A' to 'D'
    std::vector<std::string> set;      // the reference fields the scene set, by name
    int views = 0, secondClocks = 0, rings = 0;
    int avatars = 0;                   // seat panels whose avatar is a seat avatar button taking taps
    int anchors = 0;                   // played-card anchors, one per view position
    int bubbles = 0;                   // chat bubbles under the overlay, one per view position
    bool labels = false;               // the rule name, remaining-cards and round labels
    bool discardRow = false, matchInfo = false, shake = false, dealtParent = false;
};

// One sound played into the file output: where its mix starts and how long it is, in frames.
struct SoundPlay
{
    std::string name;
    bool loaded = false;
    double seconds = 0.0; // the clip's length
    int32_t frameAsked = 0; // the engine's frame count when it was asked to play
    size_t start = 0, frames = 0;
};

struct Observed
{
    int exitCode = -1;
    std::string error;
    std::vector<std::string> failures;
    std::string log;
    std::string startScene;
    SceneVisit atStart;
    std::map<std::string, std::string> wrongResources; // path -> what was wrong
    int resourcesChecked = 0;
    bool absentIsNull = false;
    std::vector<std::pair<std::string, SceneVisit>> visits;
    int frameWidth = 0, frameHeight = 0;
    std::vector<uint8_t> frame;
    // The settings' orientations (portrait, upside down, landscape right, left), each allowed or not.
    std::vector<bool> settingsOrientations;
    std::vector<bool> screenOrientations;
    std::string accountBeforeTap = "(not read)", accountAfterTap = "(not read)";
    std::vector<SoundPlay> sounds;
    int outputRate = 0;
    std::string flaggedSprite = "(not read)", wildName = "(not read)";
    int32_t eightChairSeat = -1;
    std::map<std::string, TableSceneSeen> tables; // by scene
};
Observed s_Seen;

rt::Ref<rt::String> ManagedText(const std::string& text)
{
    return rt::NewStringUtf8(text);
}

template <class T>
int CountOf()
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<T>());
    return all ? all->Length() : 0;
}

int CountNamed(const char* name)
{
    rt::Ref<rt::ArrayBase> all = OlvexEngine::Object::FindObjectsOfType(OlvexEngine::TypeOf<OlvexEngine::Transform>());
    int count = 0;
    for (int32_t i = 0; all && i < all->Length(); ++i)
    {
        // Every live transform found has its game object: nothing is skipped here.
        auto* transform = rt::As<OlvexEngine::Transform>(all->GetReference(i));
        if (transform != nullptr && rt::StringToUtf8(transform->get_gameObject()->get_name().get()) == name)
            ++count;
    }
    return count;
}

rt::Ref<ServicesHolder> s_FirstServices;

SceneVisit Visit()
{
    SceneVisit visit;
    visit.loadedName = Engine().LoadedLevelName();
    visit.roots = CountOf<UIRootScaler>();
    visit.cameras = CountOf<UICamera>();
    visit.panelManagers = CountNamed(C::kPanelManagerObject);
    visit.services = CountNamed(C::kServicesObject);
    visit.sameServices = s_FirstServices && ServicesHolder::Instance.get() == s_FirstServices.get();
    rt::Ref<PanelManager> manager = PanelManager::get_Instance();
    visit.ownManager = manager && OlvexEngine::Object::op_Implicit(manager.get()) &&
                       manager->get_gameObject()->get_activeInHierarchy() &&
                       &Screens() == &PanelScreenBridge::Installed();
    return visit;
}

// Every path the game loads from the resources table, with the kind it must be.
void CheckResources()
{
    auto check = [](const std::string& path, rt::Ref<rt::Type> type, const char* kind) {
        ++s_Seen.resourcesChecked;
        rt::Ref<OlvexEngine::Object> found = OlvexEngine::Resources::Load(ManagedText(path), type);
        if (!found)
            s_Seen.wrongResources[path] = std::string("no ") + kind;
    };
    for (const char* path : C::kKitPrefabs)
        check(path, OlvexEngine::TypeOf<OlvexEngine::GameObject>(), "game object");
    for (const char* path : C::kCorePrefabs)
        check(path, OlvexEngine::TypeOf<OlvexEngine::GameObject>(), "game object");
    for (int32_t set = 0; set < 2; ++set)
        for (int32_t face = 0; face < C::kFaceCount; ++face)
            check(C::FacePath(set, face), OlvexEngine::TypeOf<OlvexEngine::Texture2D>(), "texture");
    check(C::kDefaultAvatar, OlvexEngine::TypeOf<OlvexEngine::Texture2D>(), "texture");
    for (const char* sound : {C::kCountdownWarning, C::kClickSound, C::kLobbyMusic, C::kSceneMusic})
        check(std::string(C::kSoundFolder) + sound, OlvexEngine::TypeOf<OlvexEngine::AudioClip>(), "audio clip");
    for (int32_t value = 0; value < C::kCardVoiceValues; ++value)
        check(std::string(C::kSoundFolder) + C::kCardVoicePrefixes[1] + std::to_string(value),
              OlvexEngine::TypeOf<OlvexEngine::AudioClip>(), "audio clip");
    check(C::kCardRulesResource, OlvexEngine::TypeOf<OlvexEngine::TextAsset>(), "text asset");
    // The services' prefabs hold their component with the references the writer set.
    auto prefab = [](const char* path) {
        ++s_Seen.resourcesChecked;
        return rt::Ref<OlvexEngine::GameObject>(rt::As<OlvexEngine::GameObject>(
            OlvexEngine::Resources::Load(ManagedText(path), OlvexEngine::TypeOf<OlvexEngine::GameObject>()).get()));
    };
    rt::Ref<OlvexEngine::GameObject> room = prefab(C::kRoomButtonPrefab);
    rt::Ref<RoomEntryButton> entry = room ? room->GetComponent<RoomEntryButton>() : nullptr;
    if (!entry || !entry->Room || entry->Room->KindId != 10 || !entry->IconSprite || entry->EntryMode != 2)
        s_Seen.wrongResources[C::kRoomButtonPrefab] = "no room entry button with its room and icon";
    rt::Ref<OlvexEngine::GameObject> relief = prefab(C::kReliefPanelPrefab);
    rt::Ref<ReliefPanel> panel = relief ? relief->GetComponent<ReliefPanel>() : nullptr;
    if (!panel || !panel->CountdownLabel || !panel->ClaimButton || !panel->ClaimOpenObject)
        s_Seen.wrongResources[C::kReliefPanelPrefab] = "no relief panel with its labels and buttons";
    rt::Ref<OlvexEngine::GameObject> failure = prefab(C::kStartupFailurePrefab);
    rt::Ref<StartupFailurePanel> failurePanel = failure ? failure->GetComponent<StartupFailurePanel>() : nullptr;
    if (!failurePanel || !failurePanel->quitButton || !failurePanel->stepLabelObject)
        s_Seen.wrongResources[C::kStartupFailurePrefab] = "no start-up failure panel with its step label and quit button";
    s_Seen.absentIsNull =
        !OlvexEngine::Resources::Load(ManagedText("prefabs/not there"), OlvexEngine::TypeOf<OlvexEngine::Object>());
}

// The sound system's file output, written as the run mixes (the sound system mixes only when asked).
std::string SoundFile()
{
    return ClientRun::DataFolder() + "/../sounds.wav";
}

rt::Ref<OlvexEngine::AudioSource> s_SoundSource;

size_t MixedFrames(FMOD::System& system)
{
    unsigned int high = 0, low = 0;
    system.getDSPClock(&high, &low);
    return static_cast<size_t>((uint64_t(high) << 32) | low);
}

// Every sound the content names, loaded by its resources path as the game loads it and played on
// one audio source: started in one step, mixed once the engine ran a frame (its audio update starts
// what was asked to play; a display refresh need not run a frame) for its length and a tenth of a
// second more, then stopped.
void AddSoundPlays(ClientRun& run)
{
    std::vector<std::string> names = C::EffectSoundNames();
    names.insert(names.end(), std::begin(C::kMusicNames), std::end(C::kMusicNames));
    run.Then("a sound source", [](ClientRun&) {
        int rate = 0;
        FMOD::System* system = GetAudioManager().GetFMODSystem();
        if (system == nullptr || system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr) != FMOD_OK)
            return false;
        s_Seen.outputRate = rate;
        rt::Ref<OlvexEngine::GameObject> go = OlvexEngine::GameObject::New(ManagedText("SoundCheck"));
        s_SoundSource = go->AddComponent<OlvexEngine::AudioSource>();
        return static_cast<bool>(s_SoundSource);
    });
    for (const std::string& name : names)
    {
        run.Then("play " + name, [name](ClientRun&) {
            SoundPlay play;
            play.name = name;
            rt::Ref<OlvexEngine::AudioClip> clip = rt::As<OlvexEngine::AudioClip>(OlvexEngine::Resources::Load(
                ManagedText(C::kSoundFolder + name), OlvexEngine::TypeOf<OlvexEngine::AudioClip>()).get());
            play.loaded = static_cast<bool>(clip);
            if (clip)
            {
                play.seconds = clip->get_length();
                play.frameAsked = OlvexEngine::Time::get_frameCount();
                s_SoundSource->set_clip(clip);
                s_SoundSource->Play();
            }
            s_Seen.sounds.push_back(play);
            return true;
        });
        run.Then("mix " + name, [](ClientRun&) {
            SoundPlay& play = s_Seen.sounds.back();
            if (!play.loaded)
                return true;
            if (OlvexEngine::Time::get_frameCount() == play.frameAsked)
                return false;
            // The sound system mixes whole blocks: its clock (frames mixed, the file's frame index)
            // says where this mix starts and ends.
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            play.start = MixedFrames(*system);
            system->mixNRT(static_cast<unsigned int>(std::ceil((play.seconds + 0.1) * s_Seen.outputRate)));
            play.frames = MixedFrames(*system) - play.start;
            s_SoundSource->Stop();
            return true;
        });
    }
    run.Then("drop the sound source", [](ClientRun&) {
        OlvexEngine::Object::Destroy(rt::Ref<OlvexEngine::Object>(s_SoundSource->get_gameObject()));
        s_SoundSource = nullptr;
        return true;
    });
}

// The rule sets load their tables from the resource on first use.
void ReadCardRules()
{
    const int32_t kind = GameGlobals::GameKind;
    GameGlobals::GameKind = 301;
    s_Seen.flaggedSprite = rt::StringToUtf8(CardFace::SpriteName(0x15).get());
    s_Seen.wildName = rt::StringToUtf8(CardFace::CardName(0x31).get());
    s_Seen.eightChairSeat = CardRules10::get_Instance()->SeatPosition(7, 0);
    GameGlobals::GameKind = kind;
}

bool AliveObject(const rt::Ref<OlvexEngine::Object>& object)
{
    return OlvexEngine::Object::op_Implicit(object.get());
}

rt::Ref<TableController> LiveTableController(char* letter)
{
    const std::pair<char, rt::Ref<TableController>> all[] = {
        {'A', TableControllerA::get_Instance()}, {'B', TableControllerB::get_Instance()},
        {'C', TableControllerC::get_Instance()}, {'D', TableControllerD::get_Instance()}};
    for (const auto& [which, table] : all)
        if (table)
        {
            *letter = which;
            return table;
        }
    return nullptr;
}

TableSceneSeen ReadTableScene()
{
    TableSceneSeen seen;
    rt::Ref<TableController> table = LiveTableController(&seen.controller);
    if (!table)
        return seen;
    const std::pair<const char*, rt::Ref<OlvexEngine::GameObject> TableController::*> fields[] = {
        {"extraButton", &TableController::extraButton},
        {"overlayRoot", &TableController::overlayRoot},
        {"turnHintObject", &TableController::turnHintObject},
        {"readyButton", &TableController::readyButton},
        {"menuOpenButton", &TableController::menuOpenButton},
        {"menuPanel", &TableController::menuPanel},
        {"infoButton", &TableController::infoButton},
        {"ownAvatarButton", &TableController::ownAvatarButton},
        {"avatarButtonA", &TableController::avatarButtonA},
        {"avatarButtonB", &TableController::avatarButtonB},
        {"autoPlayButton", &TableController::autoPlayButton},
        {"autoPlayPanel", &TableController::autoPlayPanel},
        {"autoPlayCancelButton", &TableController::autoPlayCancelButton},
        {"changeTableButtonA", &TableController::changeTableButtonA},
        {"changeTableButtonB", &TableController::changeTableButtonB},
        {"leaveButton", &TableController::leaveButton},
        {"playButton", &TableController::playButton},
        {"playedCardRoot", &TableController::playedCardRoot},
        {"tableCardRootA", &TableController::tableCardRootA},
        {"tableCardRootB", &TableController::tableCardRootB},
        {"roundLabelObject", &TableController::roundLabelObject},
        {"matchInfoObject", &TableController::matchInfoObject},
    };
    for (const auto& [name, field] : fields)
        if (AliveObject((table.get()->*field)))
            seen.set.push_back(name);
    seen.labels = AliveObject(table->ruleNameLabel) && AliveObject(table->remainingCardsLabel) &&
                  AliveObject(table->roundLabelObject) && table->roundLabelObject->GetComponent<UILabel>();
    for (int32_t i = 0; table->seatViews && i < table->seatViews->Length(); ++i)
    {
        rt::Ref<OlvexEngine::GameObject> view = (*table->seatViews)[i];
        if (!AliveObject(view))
            continue;
        ++seen.views;
        if (rt::Ref<TurnCountdown> clock = view->GetComponent<TurnCountdown>(); clock && AliveObject(clock->labelObject))
            ++seen.secondClocks;
        if (rt::Ref<CountdownRing> ring = view->GetComponent<CountdownRing>();
            ring && AliveObject(ring->segment1) && AliveObject(ring->segment2) && AliveObject(ring->segment3) &&
            AliveObject(ring->segment4))
            ++seen.rings;
        const std::string p = std::to_string(i + 1);
        rt::Ref<OlvexEngine::GameObject> seat = OlvexEngine::GameObject::Find(ManagedText(TableController::kSeatPrefix + p));
        rt::Ref<OlvexEngine::Transform> avatar =
            seat ? seat->get_transform()->Find(ManagedText(std::string(TableController::kPanelChild) + "/" +
                                                           TableController::kAvatarChild))
                 : nullptr;
        rt::Ref<SeatAvatarButton> button = avatar ? avatar->get_gameObject()->GetComponent<SeatAvatarButton>() : nullptr;
        if (button && button->chairId == i && avatar->get_gameObject()->GetComponent<OlvexEngine::BoxCollider>() &&
            avatar->Find(ManagedText(TableController::kFaceChild)))
            ++seen.avatars;
        if (AliveObject(table->playedCardRoot) &&
            table->playedCardRoot->get_transform()->Find(ManagedText(TableController::kSeatAnchorPrefix + p)))
            ++seen.anchors;
        rt::Ref<OlvexEngine::Transform> bubbleAt =
            AliveObject(table->overlayRoot)
                ? table->overlayRoot->get_transform()->Find(ManagedText(std::string(C::kChatBubblePrefix) + p))
                : nullptr;
        rt::Ref<ChatBubble> bubble = bubbleAt ? bubbleAt->get_gameObject()->GetComponent<ChatBubble>() : nullptr;
        if (bubble && bubble->seatPosition == i + 1 && AliveObject(bubble->textLabel))
            ++seen.bubbles;
    }
    seen.discardRow = AliveObject(table->tableCardRootB) && table->tableCardRootB->GetComponent<DiscardPileView>();
    rt::Ref<RoomInfoBar> bar = AliveObject(table->matchInfoObject) ? table->matchInfoObject->GetComponent<RoomInfoBar>() : nullptr;
    seen.matchInfo = bar && AliveObject(bar->countersLabel) && AliveObject(bar->toggleButton);
    rt::Ref<ScreenShake> shake = ScreenShake::get_Instance();
    seen.shake = shake && AliveObject(shake) && AliveObject(shake->shakenCamera);
    seen.dealtParent = static_cast<bool>(OlvexEngine::GameObject::Find(ManagedText(C::kDealtCardsParent)));
    return seen;
}

void AddSceneLoad(ClientRun& run, const char* scene)
{
    auto refreshes = std::make_shared<int>(0);
    run.Then(std::string("ask for ") + scene, [scene, refreshes](ClientRun&) {
        *refreshes = 0;
        Engine().LoadLevel(scene);
        return true;
    });
    run.Then(std::string("load ") + scene, [scene, refreshes](ClientRun&) {
        ++*refreshes;
        if (Engine().LoadedLevelName() != scene)
            return false;
        SceneVisit visit = Visit();
        visit.refreshes = *refreshes;
        s_Seen.visits.emplace_back(scene, visit);
        for (const char* table : {C::kTableSceneA, C::kTableSceneB, C::kTableSceneC, C::kTableSceneD})
            if (std::string(scene) == table)
                s_Seen.tables[scene] = ReadTableScene();
        return true;
    });
    // The screens' scenes as they come up, once drawn (the card tables' are laid out apart).
    for (const char* table : {C::kTableSceneA, C::kTableSceneB, C::kTableSceneC, C::kTableSceneD})
        if (std::string(scene) == table)
            return;
    run.Then(std::string("draw ") + scene, [](ClientRun&) { return true; });
    run.ThenCheckLayout(std::string("the scene ") + scene);
}

class PlayThrough : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const RunResult& result = RunOnce([](ClientRun& run) {
            run.soundFile = SoundFile();
            run.screen = kLandscapeScreenAtOnePixel;
            run.ThenWaitForObject(C::kLoginButton, 10.0);
            run.Then("the start-up scene", [](ClientRun&) {
                s_Seen.startScene = Engine().LoadedLevelName();
                for (int orientation = 0; orientation < 4; ++orientation)
                {
                    const PlayerSettings* settings = PlayerSettingsInstance();
                    s_Seen.settingsOrientations.push_back(settings != nullptr && settings->IsOrientationAllowed(orientation));
                }
                // The screen manager's orientations enabled for auto-rotation (portrait, upside down,
                // landscape left, landscape right).
                for (int orientation = 1; orientation <= 4; ++orientation)
                    s_Seen.screenOrientations.push_back(AppShellIsOrientationEnabled(orientation));
                s_FirstServices = ServicesHolder::Instance;
                s_Seen.atStart = Visit();
                return true;
            });
            run.Then("read the frame back", [](ClientRun& r) {
                s_Seen.frame = r.LastFrame(&s_Seen.frameWidth, &s_Seen.frameHeight);
                return !s_Seen.frame.empty();
            });
            // A finger on the account box selects it: its handler clears the placeholder for typing.
            run.Then("the account box before the tap", [](ClientRun&) {
                s_Seen.accountBeforeTap = LabelText(C::kAccountInput);
                return true;
            });
            run.ThenTap(C::kAccountInput);
            run.ThenWaitForLabel(C::kAccountInput, "", 3.0);
            run.Then("the account box after the tap", [](ClientRun&) {
                s_Seen.accountAfterTap = LabelText(C::kAccountInput);
                return true;
            });
            run.Then("load every resource path", [](ClientRun&) {
                CheckResources();
                ReadCardRules();
                return true;
            });
            AddSoundPlays(run);
            run.Then("log through the bridge", [](ClientRun&) {
                Engine().Log(kLogLine);
                return true;
            });
            for (const char* scene : C::kScenes)
                if (std::string(scene) != C::kStartScene)
                    AddSceneLoad(run, scene);
            AddSceneLoad(run, C::kStartScene);
            // Two refreshes more: a second services object would be gone by now.
            run.Then("settle", [](ClientRun&) { return true; });
            run.Then("settle again", [](ClientRun&) {
                s_Seen.visits.emplace_back("start again, settled", Visit());
                return true;
            });
        }, 120.0);
        s_Seen.exitCode = result.exitCode;
        s_Seen.error = result.error;
        s_Seen.failures = result.failures;
        s_Seen.log = result.log;
        s_FirstServices = nullptr;
    }
    void SetUp() override { ASSERT_EQ(s_Seen.exitCode, 0) << s_Seen.error << "\n" << s_Seen.log; }
};

TEST_F(PlayThrough, EveryStepFinishedAndTheRunEndedCleanly)
{
    for (const std::string& failure : s_Seen.failures)
        ADD_FAILURE() << failure;
}

TEST_F(PlayThrough, TheStartupSceneComesFirstWithOneOfEachSceneObject)
{
    EXPECT_EQ(s_Seen.startScene, C::kStartScene);
    EXPECT_EQ(s_Seen.atStart.roots, 1);
    EXPECT_EQ(s_Seen.atStart.cameras, 1);
    EXPECT_EQ(s_Seen.atStart.panelManagers, 1);
    EXPECT_EQ(s_Seen.atStart.services, 1);
    EXPECT_TRUE(s_Seen.atStart.sameServices);
}

TEST_F(PlayThrough, TheLastPresentedFrameReadsBackAtTheScreensSize)
{
    ASSERT_FALSE(s_Seen.frame.empty());
    EXPECT_EQ(s_Seen.frameWidth, 568);
    EXPECT_EQ(s_Seen.frameHeight, 320);
}

// The game is laid out for a landscape screen: the device turns between the two landscape
// orientations only.
TEST_F(PlayThrough, TheDataAllowsTheTwoLandscapeOrientationsOnly)
{
    EXPECT_EQ(s_Seen.settingsOrientations, (std::vector<bool>{false, false, true, true}));
    // They reach the screen manager, which the auto-rotating interface asks.
    EXPECT_EQ(s_Seen.screenOrientations, (std::vector<bool>{false, false, true, true}));
}

TEST_F(PlayThrough, ATapOnTheAccountBoxReachesItAndItsLabelClearsForTyping)
{
    EXPECT_EQ(s_Seen.accountBeforeTap, kAccountPlaceholderText);
    EXPECT_EQ(s_Seen.accountAfterTap, "");
}

// A clip that plays whole sounds from its start to its end: the sounding frames of its stretch of
// the file (above the output's rounding) span its length, and none sound after it.
TEST_F(PlayThrough, EverySoundTheContentNamesPlaysThroughASourceIntoTheFileForItsLength)
{
    ASSERT_GT(s_Seen.outputRate, 0);
    const size_t expected = C::EffectSoundNames().size() + std::size(C::kMusicNames);
    ASSERT_EQ(s_Seen.sounds.size(), expected);
    const audiotest::WavData mixed = audiotest::ReadOutputWav(SoundFile());
    ASSERT_EQ(mixed.rate, s_Seen.outputRate);
    const std::vector<float> left = audiotest::Channel(mixed, 0);
    const double rate = s_Seen.outputRate;
    for (const SoundPlay& play : s_Seen.sounds)
    {
        SCOPED_TRACE(play.name);
        ASSERT_TRUE(play.loaded) << "no clip at " << C::kSoundFolder << play.name;
        ASSERT_GT(play.seconds, 0.05);
        ASSERT_LE(play.start + play.frames, left.size()) << "the file holds the whole mix";
        size_t first = play.frames, last = 0, sounding = 0;
        for (size_t i = 0; i < play.frames; ++i)
            if (std::abs(left[play.start + i]) > 1e-3f)
            {
                first = std::min(first, i);
                last = i;
                ++sounding;
            }
        ASSERT_GT(sounding, 0u) << "silence";
        EXPECT_LT(first / rate, 0.03) << "it starts with its mix";
        const double span = (last + 1 - first) / rate;
        EXPECT_GE(span, play.seconds - 0.005) << "it plays to its end";
        EXPECT_LE(span, play.seconds + 0.005) << "it plays once";
    }
}

TEST_F(PlayThrough, EveryResourcePathLoadsItsKindAndAnAbsentPathGivesNull)
{
    EXPECT_GT(s_Seen.resourcesChecked, 40);
    for (const auto& [path, what] : s_Seen.wrongResources)
        ADD_FAILURE() << path << ": " << what;
    EXPECT_TRUE(s_Seen.absentIsNull);
}

TEST_F(PlayThrough, TheCardRulesReadTheirTablesFromTheData)
{
    EXPECT_EQ(s_Seen.flaggedSprite, "flag_card_4");
    EXPECT_EQ(s_Seen.wildName, "\xE7\x8E\x8B");
    EXPECT_EQ(s_Seen.eightChairSeat, 2);
    EXPECT_EQ(s_Seen.log.find("card rules"), std::string::npos) << s_Seen.log;
}

TEST_F(PlayThrough, EverySceneLoadsByNameInTheNextFrameWithOneRootCameraAndPanelManager)
{
    std::set<std::string> visited;
    for (const auto& [scene, visit] : s_Seen.visits)
    {
        SCOPED_TRACE(scene);
        visited.insert(scene);
        if (visit.refreshes >= 0)
        {
            EXPECT_EQ(visit.loadedName, scene);
            EXPECT_LE(visit.refreshes, 2) << "the load completes with the next frame";
        }
        EXPECT_EQ(visit.roots, 1);
        EXPECT_EQ(visit.cameras, 1);
        EXPECT_EQ(visit.panelManagers, 1);
        EXPECT_TRUE(visit.ownManager) << "each scene's own panel manager is the singleton";
    }
    for (const char* scene : C::kScenes)
        EXPECT_EQ(visited.count(scene), 1u) << scene;
}

// Each table scene wakes its own controller with the references its class uses: every table its
// buttons, panels, labels, card areas and seat views; A its info button and match information; B,
// C and D the change-table buttons; C its extra and avatar buttons. B's eight seat views carry the
// draining ring, the others' three the second clock; every seat's avatar takes taps for its chair.
TEST_F(PlayThrough, EveryTableSceneWakesItsControllerWithTheReferencesItsClassUses)
{
    const std::vector<std::string> common = {"overlayRoot", "turnHintObject", "readyButton", "menuOpenButton",
                                             "menuPanel", "autoPlayButton", "autoPlayPanel", "autoPlayCancelButton",
                                             "leaveButton", "playButton", "playedCardRoot", "tableCardRootA",
                                             "tableCardRootB", "roundLabelObject"};
    const struct
    {
        const char* scene;
        char controller;
        std::vector<std::string> own;
        int views;
        bool ring;
    } cases[] = {
        {C::kTableSceneA, 'A', {"infoButton", "matchInfoObject"}, 3, false},
        {C::kTableSceneB, 'B', {"changeTableButtonA", "changeTableButtonB"}, 8, true},
        {C::kTableSceneC, 'C',
         {"extraButton", "ownAvatarButton", "avatarButtonA", "avatarButtonB", "changeTableButtonA", "changeTableButtonB"},
         3, false},
        {C::kTableSceneD, 'D', {"changeTableButtonA", "changeTableButtonB"}, 3, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scene);
        ASSERT_EQ(s_Seen.tables.count(c.scene), 1u) << "not visited";
        const TableSceneSeen& seen = s_Seen.tables.at(c.scene);
        EXPECT_EQ(seen.controller, c.controller);
        std::set<std::string> expected(common.begin(), common.end());
        expected.insert(c.own.begin(), c.own.end());
        EXPECT_EQ(std::set<std::string>(seen.set.begin(), seen.set.end()), expected);
        EXPECT_TRUE(seen.labels);
        EXPECT_EQ(seen.views, c.views);
        EXPECT_EQ(seen.rings, c.ring ? c.views : 0);
        EXPECT_EQ(seen.secondClocks, c.ring ? 0 : c.views);
        EXPECT_EQ(seen.avatars, c.views);
        EXPECT_EQ(seen.anchors, c.views);
        EXPECT_EQ(seen.bubbles, c.views);
        EXPECT_TRUE(seen.discardRow);
        EXPECT_EQ(seen.matchInfo, c.controller == 'A');
        EXPECT_TRUE(seen.shake) << "the screen shake with its camera";
        EXPECT_TRUE(seen.dealtParent);
    }
}

TEST_F(PlayThrough, TheServicesObjectIsKeptAcrossLoadsAndNeverDuplicated)
{
    ASSERT_FALSE(s_Seen.visits.empty());
    for (const auto& [scene, visit] : s_Seen.visits)
    {
        SCOPED_TRACE(scene);
        if (scene == C::kStartScene)
            continue; // the frame the start-up scene loaded again: its own copy goes at the frame's end
        EXPECT_EQ(visit.services, 1);
        EXPECT_TRUE(visit.sameServices) << "the first services object lives on";
    }
}

TEST_F(PlayThrough, TheBridgesLogReachesTheEngineLog)
{
    EXPECT_NE(s_Seen.log.find(kLogLine), std::string::npos);
}
} // namespace
} // namespace playthrough
