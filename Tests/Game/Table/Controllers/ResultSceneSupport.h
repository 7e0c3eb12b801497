#pragma once
// A play table with what the end of a round and the table's notices need on top: the result panel
// (three rows of four labels, the winner area, the footers, the hand area) and table B's settlement
// list as prefabs, the floating score with its two colours and the gain effect, the gift flight with
// its four icons, the relief panel (under the world's UI root); a screens bridge that records queued notices and
// opens panels under the UI root; and the result frame as each family writes it.
#include "Game/App/ReliefPanel.h"
#include "Runtime/EngineAPI/Web/WebRequests.h"
#include "Game/Screens/Table/PropEffects.h"
#include "Game/Screens/Table/ResultPanels.h"
#include "Game/Screens/Table/TableEffects.h"
#include "Tests/Game/Table/Controllers/PlaySceneSupport.h"

#include <type_traits>

namespace table_controller_test
{
namespace tn = table_names;

// Records message boxes, queued notices and opened panels; a panel opens under the UI root as the
// panel manager would (its copy keeps the prefab's instance name).
class NoticeScreens final : public ChainedScreenBridge
{
public:
    void ShowMessageBox(const std::string&, const std::string& message, bool, const std::string&,
                        std::function<void()>) override
    {
        boxes.push_back(message);
    }
    void QueueNotice(const std::string& text) override { notices.push_back(text); }
    void OpenPanel(const std::string& path) override
    {
        panels.push_back(path);
        rt::Ref<OlvexEngine::GameObject> prefab = rt::As<OlvexEngine::GameObject>(
            OlvexEngine::Resources::Load(S(path.c_str()), OlvexEngine::TypeOf<OlvexEngine::GameObject>()).get());
        UITools::InstantiateUnder(OlvexEngine::GameObject::Find(S(ContentNames::kUIRoot)), prefab);
    }
    std::vector<std::string> boxes;
    std::vector<std::string> notices;
    std::vector<std::string> panels;
};

class ResultScene : public PlayScene
{
protected:
    static constexpr OlvexEngine::Color kGain{0.0f, 1.0f, 0.0f, 1.0f};
    static constexpr OlvexEngine::Color kLoss{1.0f, 0.0f, 0.0f, 1.0f};

    void SetUp() override
    {
        PlayScene::SetUp();
        m_SavedMode = GameGlobals::ServerType;
        m_SavedFixed = GameGlobals::FixedTable;
        GameGlobals::ServerType = 2;
        GameGlobals::FixedTable = false;
        GameGlobals::ChangingTable = false;
        GameGlobals::ScoreFloor = 0;

        MakeResultPrefabs();
        GO score = Prefab(C::kFloatingScorePrefab, "FloatingScore");
        rt::Ref<FloatingScore> floating = AddScript<FloatingScore>(score);
        floating->label = LabelChild("Text", score)->GetComponent<UILabel>();
        floating->gainColor = kGain;
        floating->lossColor = kLoss;
        score->SetActive(false);
        Prefab(C::kScoreGainPrefab, "Gain");

        GO fly = Prefab(C::kPropFlyPrefab, "PropFly");
        rt::Ref<PropFlyEffect> effect = AddScript<PropFlyEffect>(fly);
        effect->icons = rt::NewArray<rt::Ref<OlvexEngine::GameObject>>(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            GO icon = SpriteChild(("Icon" + std::to_string(i)).c_str(), fly);
            icon->SetActive(false);
            (*effect->icons)[i] = icon;
        }

        GO relief = Prefab(C::kReliefPanelPrefab, TableController::kReliefPanelName);
        rt::Ref<ReliefPanel> reliefPanel = AddScript<ReliefPanel>(relief);
        reliefPanel->StatusLabelObject = LabelChild(C::kReliefStatus, relief);
        reliefPanel->CountdownLabel = LabelChild(C::kReliefCountdown, relief);

        m_Screens = &Screens();
        notices.next = m_Screens;
        InstallBridges(&engine, &notices);
    }
    void TearDown() override
    {
        InstallBridges(nullptr, m_Screens);
        GameGlobals::ServerType = m_SavedMode;
        GameGlobals::FixedTable = m_SavedFixed;
        GameGlobals::ChangingTable = false;
        GameGlobals::ScoreFloor = 0;
        GameGlobals::TableChangeReady = false;
        GameGlobals::TableChangeCount = 0;
        PlayScene::TearDown();
    }
    // The result panel and the settlement list anew: a copy shown and unloaded once leaves the
    // test's prefab without its unreferenced labels, so every table of a test gets its own.
    void MakeResultPrefabs()
    {
        for (const char* path : {C::kRoundResultPrefab, C::kSettlementPrefab})
            m_Resources->GetContainer().erase(path);
        ResultPanelPrefab(C::kRoundResultPrefab, "RoundResult");
        SettlementOn(Prefab(C::kSettlementPrefab, "Settlement"));
    }
    // A result panel prefab at `path`: the panel and its three rows of four labels.
    void ResultPanelPrefab(const char* path, const char* name)
    {
        GO result = Prefab(path, name);
        RoundResultOn(result);
        for (int chair = 0; chair < 3; ++chair)
        {
            GO row = MakeChild((C::kResultRowPrefix + std::to_string(chair)).c_str(), result);
            for (const char* label : C::kResultRowLabels)
                LabelChild(label, row);
        }
    }
    // A play table of the kind at the end of a round: the players at the start recorded, the
    // play phase, no seat's clock running.
    rt::Ref<TableController> ResultTable(const ControllerKind& kind)
    {
        MakeResultPrefabs();
        rt::Ref<TableController> table = BuildPlayTable(kind);
        table->RecordPlayersAtStart();
        table->gameStatus = 102;
        for (int32_t seat = 0; seat < 3; ++seat)
            table->StopSeatCountdown(seat);
        return table;
    }
    void Leave(const ControllerKind& kind)
    {
        for (const char* name : {TableController::kResultPanelName, TableController::kResultListName})
            if (GO go = Find(name))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(go.get()));
        PlayScene::Leave(kind);
    }

    // The result frame of the controller's family: winner, source, the no-voice flag, the seats'
    // scores, the point total (B: every seat's points) and the footer amount.
    struct Result
    {
        int32_t winner = 0xFFFF;
        int32_t source = 0;
        bool noVoice = false;
        std::vector<int64_t> scores;
        int32_t points = 0;
        int64_t footer = 0;
    };
    static rt::Ref<ByteArray> ResultPayload(char letter, const Result& r)
    {
        rt::Ref<ByteArray> payload;
        table_frames::WithFamily(letter, [&](auto family) {
            using R = typename decltype(family)::Frame106;
            rt::Ref<R> record = rt::New<R>();
            tn::Set<"winnerSeat">(record, r.winner);
            tn::Set<"sourceSeat">(record, r.source);
            tn::Set<"noVoice">(record, r.noVoice ? 1 : 0);
            tn::Set<"footerAmount">(record, r.footer);
            for (size_t i = 0; i < r.scores.size(); ++i)
                tn::Set<"seatScores">(record, r.scores[i], int32_t(i));
            if constexpr (std::is_same_v<R, TableRecordB12>)
            {
                for (int32_t i = 0; i < 8; ++i)
                    tn::Set<"seatPoints">(record, r.points + i, i);
            }
            else
                tn::Set<"pointTotal">(record, r.points);
            payload = record->Serialize();
        });
        return payload;
    }

    static GO ResultPanelObject() { return Find(TableController::kResultPanelName); }
    // A label of the result panel, by its object name, or of a result row.
    static std::string PanelText(const char* name) { return U(Child(ResultPanelObject(), name)->GetComponent<UILabel>()->GetText()); }
    static std::string RowText(int32_t chair, int32_t column)
    {
        return U(Child(Child(ResultPanelObject(), (C::kResultRowPrefix + std::to_string(chair)).c_str()),
                       C::kResultRowLabels[column])
                     ->GetComponent<UILabel>()
                     ->GetText());
    }
    static std::string LabelText(const rt::Ref<UILabel>& label) { return U(label->GetText()); }

    SceneLoadRecorder engine;
    NoticeScreens notices;
    ScreenBridge* m_Screens = nullptr;
    int32_t m_SavedMode = 0;
    bool m_SavedFixed = false;
};
} // namespace table_controller_test
