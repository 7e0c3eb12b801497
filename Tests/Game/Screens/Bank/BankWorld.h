#pragma once
// The account panels' world: the web screens' world (the loopback web side over HTTPS, the runner,
// the own user) with the message router installed and the loopback game server's scripted world on
// 127.0.0.1 port 0 as the default game server. `LogOn` logs "player" on there, so the own user holds
// what the world issued (score 100000, bank 5000, the session text, the world's mails); the rows'
// and the detail panel's prefabs stand under the resources table as the panels load them.
// Frames run on the test clock with a short real pause each.
#include "Game/App/NetMessageRouter.h"
#include "Game/App/NetProtocol.h"
#include "Game/Net/GameUtil.h"
#include "Game/Screens/Lobby/BankPanel.h"
#include "Game/Screens/Lobby/BankScreenSupport.h"
#include "Game/Screens/Lobby/FeedbackPanels.h"
#include "Game/Screens/Lobby/InfoCenter.h"
#include "Game/Screens/Lobby/MailBox.h"
#include "Game/Screens/Lobby/RankingPanel.h"
#include "Game/Screens/Lobby/TaskPanels.h"
#include "Game/Screens/Lobby/WebResultPanels.h"
#include "Game/UIToolkit/Interaction/UIInput.h"
#include "Tests/Game/Screens/Web/WebWorld.h"
#include "Tools/GameServer/GameScript.h"

#include <memory>

namespace bank_test
{
using namespace web_test;

class BankWorld : public WebWorld
{
protected:
    void SetUp() override
    {
        WebWorld::SetUp();
        NetMessageRouter::Install();
        ResetBankState();
        data->SelfUser->AddressText = S("127.0.0.1");
        BankPrefabs();
    }
    void TearDown() override
    {
        if (net && net->IsConnected())
            net->Disconnect();
        if (m_Server)
            m_Server->Stop();
        m_Script.reset();
        m_Server.reset();
        ServerConfig::GameHost = nullptr;
        ServerConfig::GamePort = 0;
        ResetBankState();
        NetEvents::ClearAll();
        WebWorld::TearDown();
    }

    // The run-long state the panels keep, as a new process has it.
    static void ResetBankState()
    {
        for (rt::Ref<rt::String>& text : GameGlobals::InfoTexts)
            text = nullptr;
        for (rt::Ref<rt::String>& answer : GameGlobals::RankingAnswers)
            answer = nullptr;
        PhoneBindPanel::AskUserInfoFollowUp = nullptr;
        MailBoxPanel::Instance = nullptr;
        ResultDetailPanel::Instance = nullptr;
        InfoTextListsPage::Instance = nullptr;
    }

    // Starts the scripted world (changed by `configure` first) and logs "player" on to it; false
    // when the logon did not arrive.
    template <class F>
    bool LogOn(F configure)
    {
        gs::ScriptConfig config = gs::DefaultScriptConfig();
        configure(config);
        gs::ServerOptions options = gs::OptionsFor(config);
        options.probePeriodMs = 0;
        m_Server = std::make_unique<gs::LoopbackGameServer>(options);
        if (!m_Server->Start())
            return false;
        m_Script = std::make_unique<gs::GameScript>(*m_Server, config);
        m_Script->Install();
        ServerConfig::GameHost = S("127.0.0.1");
        ServerConfig::GamePort = m_Server->PlazaPort();
        net->ConnectDefault();
        NetProtocol::SendAccountLogon(S("player"), GameUtil::Md5Hex(S("any")));
        rt::Ref<SelfUserInfo> self = data->SelfUser;
        return Until([&] { return self->SessionText && U(self->SessionText).rfind("S1000", 0) == 0; }) &&
               Until([&] { return m_Server->Frames().size() >= 1 && Settled(); });
    }
    bool LogOn()
    {
        return LogOn([](gs::ScriptConfig&) {});
    }

    // The frames of main/sub the server received, once it received `count` of them (about 10 s).
    std::vector<gs::ReceivedFrame> ServerSaw(uint16_t main, uint16_t sub, size_t count = 1)
    {
        std::vector<gs::ReceivedFrame> seen;
        Until([&] {
            seen.clear();
            for (const gs::ReceivedFrame& f : m_Server->Frames())
                if (f.main == main && f.sub == sub)
                    seen.push_back(f);
            return seen.size() >= count;
        });
        return seen;
    }
    // A few frames for answers in flight to be handled.
    bool Settled()
    {
        for (int i = 0; i < 20; ++i)
        {
            net->MarkAlive();
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    static std::vector<uint8_t> PayloadOf(const gs::ReceivedFrame& frame)
    {
        return std::vector<uint8_t>(frame.payload.begin(), frame.payload.end());
    }
    static rt::Ref<UILabel> LabelOn(const GO& go)
    {
        return go->GetComponent<UILabel>();
    }
    void CloseBoxes()
    {
        for (const char* name : {C::kMessageBoxName, C::kConfirmBoxName})
            while (GO box = Find(C::InstanceName(name)))
                OlvexEngine::Object::DestroyImmediate(rt::Ref<OlvexEngine::Object>(box.get()));
    }
    // The names of a grid's children's UILabel texts on the child `label`, in child order.
    std::vector<std::string> ChildTexts(const GO& grid, const char* label)
    {
        std::vector<std::string> texts;
        rt::Ref<OlvexEngine::Transform> t = grid->get_transform();
        for (int32_t i = 0; i < t->get_childCount(); ++i)
            if (GO child = Child(t->GetChild(i)->get_gameObject(), label))
                texts.push_back(U(LabelOn(child)->GetText()));
        return texts;
    }
    GO InputChild(const char* name, const GO& parent, const char* text)
    {
        GO go = MakeChild(name, parent);
        AddScript<UIInput>(go)->set_value(S(text));
        return go;
    }

    std::unique_ptr<gs::LoopbackGameServer> m_Server;
    std::unique_ptr<gs::GameScript> m_Script;

private:
    void BankPrefabs()
    {
        GO mail = Prefab(C::kMailRowPrefab, C::kMailRowName);
        rt::Ref<MailListItem> item = AddScript<MailListItem>(mail);
        item->rowButton = mail;
        item->titleLabel = LabelOn(LabelChild("Title", mail));
        item->secondLabel = LabelOn(LabelChild("Second", mail));

        GO ranking = Prefab(C::kRankingRowPrefab, C::kRankingRowName);
        rt::Ref<RankingRow> row = AddScript<RankingRow>(ranking);
        row->medal = MakeChild("Medal", ranking);
        AddScript<UIAtlasSprite>(row->medal)->SetSpriteName(S("medal_1st"));
        row->rankLabel = LabelOn(LabelChild("Rank", ranking));
        row->nameLabel = LabelOn(LabelChild("Name", ranking));
        row->unitLabel = LabelOn(LabelChild("Unit", ranking));
        row->valueLabel = LabelOn(LabelChild("Value", ranking));

        for (const char* path : {C::kFeedbackQuestionRowPrefab, C::kFeedbackAnswerRowPrefab})
        {
            GO history = Prefab(path, path == C::kFeedbackQuestionRowPrefab ? "Question" : "Answer");
            rt::Ref<FeedbackHistoryRow> historyRow = AddScript<FeedbackHistoryRow>(history);
            historyRow->firstLabel = LabelOn(LabelChild("First", history));
            historyRow->secondLabel = LabelOn(LabelChild("Second", history));
        }

        GO task = Prefab(C::kTaskRowPrefab, "TaskRow");
        rt::Ref<TaskRow> taskRow = AddScript<TaskRow>(task);
        taskRow->titleLabel = LabelOn(LabelChild("Title", task));
        taskRow->detailLabel = LabelOn(LabelChild("Detail", task));
        taskRow->currentLabel = LabelOn(LabelChild("Current", task));
        taskRow->shownLabel = LabelOn(LabelChild("Shown", task));
        taskRow->claimButton = ButtonChild("Claim", task);
        taskRow->claimedMark = MakeChild("Claimed", task);
        taskRow->claimedMark->SetActive(false);

        GO result = Prefab(C::kResultItemPrefab, "ResultItem");
        rt::Ref<ResultQueryItem> resultItem = AddScript<ResultQueryItem>(result);
        resultItem->titleLabel = LabelOn(LabelChild("Title", result));
        resultItem->valueLabel = LabelOn(LabelChild("Value", result));
        resultItem->button = result;

        GO detailRow = Prefab(C::kResultDetailRowPrefab, "ResultDetailRow");
        rt::Ref<ResultDetailRow> detailRowItem = AddScript<ResultDetailRow>(detailRow);
        detailRowItem->label1 = LabelOn(LabelChild("Name", detailRow));
        detailRowItem->label2 = LabelOn(LabelChild("One", detailRow));
        detailRowItem->label3 = LabelOn(LabelChild("Two", detailRow));

        GO detail = Prefab(C::kResultDetailPrefab, "ResultDetail");
        rt::Ref<ResultDetailPanel> panel = AddScript<ResultDetailPanel>(detail);
        panel->ownGroup = MakeChild("Own", detail);
        panel->titleLabel = LabelOn(LabelChild("Title", panel->ownGroup));
        panel->valueLabel = LabelOn(LabelChild("Value", panel->ownGroup));
        panel->firstLabel = LabelOn(LabelChild("One", panel->ownGroup));
        panel->secondLabel = LabelOn(LabelChild("Two", panel->ownGroup));
        panel->notFoundGroup = MakeChild("NotFound", detail);
        panel->notFoundGroup->SetActive(false);
        panel->firstTab = ButtonChild("FirstTab", detail);
        panel->firstTab->SetActive(false);
        panel->secondTab = ButtonChild("SecondTab", detail);
        panel->listPage = MakeChild("ListPage", detail);
        panel->listPage->SetActive(false);
        panel->listGrid = MakeChild("Grid", panel->listPage);
        AddScript<UIGridLayout>(panel->listGrid);
        panel->closeButton = ButtonChild("Close", detail);
    }
};
} // namespace bank_test
