// The plaza handlers' edge cases, dispatched straight through the router (no connection needed).
#include "Tests/Game/App/FlowSupport.h"

#include "Platform/Corlib/System/Exceptions.h"
#include "Platform/Ravlet/Register.h"

using namespace flow_test;

namespace {

class PlazaHandlers : public Flow
{
protected:
    // Dispatches one frame; a managed exception comes back as its class name.
    std::string Dispatch(uint16_t main, uint16_t sub, const Bytes& payload)
    {
        rt::Ref<NetFrameCommand> command = rt::New<NetFrameCommand>();
        command->MainCommand = main;
        command->SubCommand = sub;
        return RaisedBy([&] { NetMessageRouter::Dispatch(command, ToArray(payload)); });
    }
    static Bytes MailList(int32_t count, int32_t entries, int32_t firstId)
    {
        Bytes b(size_t(4 + 268 * entries), 0);
        std::memcpy(b.data(), &count, 4);
        for (int32_t i = 0; i < entries; ++i)
        {
            const int32_t id = firstId + i;
            std::memcpy(b.data() + 4 + 268 * i, &id, 4);
        }
        return b;
    }
    int32_t MailCount() { return data->PlazaList->Entries->get_Count(); }
};

TEST_F(PlazaHandlers, MailListsAppendWhatTheCountSays)
{
    EXPECT_EQ(Dispatch(101, 114, MailList(2, 2, 10)), "");
    EXPECT_EQ(Dispatch(101, 114, MailList(0, 1, 20)), "");
    EXPECT_EQ(Dispatch(101, 114, MailList(1, 1, 30)), "");
    ASSERT_EQ(MailCount(), 3);
    EXPECT_EQ(data->PlazaList->Entries->get_Item(2)->ValueE0, 30);
    // A count past the 30 entries a list can hold: the 30 are kept, then the handling fails.
    EXPECT_EQ(Dispatch(101, 114, MailList(31, 30, 100)), "System.ArgumentException");
    EXPECT_EQ(MailCount(), 33);
}

TEST_F(PlazaHandlers, SignInStateIsReplacedAndTheNoticeTextKept)
{
    Bytes state(89, 0);
    state[1] = 3;
    EXPECT_EQ(Dispatch(101, 125, state), "");
    rt::Ref<SignInStateRecord> first = data->SelfUser->SignInState;
    state[1] = 4;
    EXPECT_EQ(Dispatch(101, 125, state), "");
    EXPECT_NE(data->SelfUser->SignInState.get(), first.get());
    EXPECT_EQ(data->SelfUser->SignInState->Value1, 4);

    Bytes notice = {0, 'h', 'i'};
    notice.resize(31, 0);
    EXPECT_EQ(Dispatch(101, 132, notice), "");
    EXPECT_EQ(rt::StringToUtf8(GameGlobals::PlazaNoticeText.get()).substr(0, 2), "hi");

    // Unlisted subs and mains do nothing, however short their payload.
    for (auto [main, sub] : {std::pair<uint16_t, uint16_t>{101, 101}, {101, 102}, {103, 1}, {110, 999}, {999, 1}})
        EXPECT_EQ(Dispatch(main, sub, {}), "") << main << "/" << sub;
}

// A personal-data listener that fails: its error must not leave the guarded handler.
class FailingListener : public rt::Object
{
    OLX_CLASS(FailingListener, rt::Object)

public:
    static inline std::vector<int>* Results = nullptr;
    void Take(rt::Ref<CMD_GP_ModifyIndividualResult> r)
    {
        Results->push_back(r->Result * (r->Message ? 1 : -1));
        corlib::ThrowInvalidOperation("listener failed");
    }
};

TEST_F(PlazaHandlers, PersonalDataAnswersAreGuardedAndTheOneByteFormKeepsNoText)
{
    std::vector<int> results;
    FailingListener::Results = &results;
    NetEvents::AddModifyIndividual(rt::Bind(rt::New<FailingListener>(), &FailingListener::Take));
    EXPECT_EQ(Dispatch(104, 146, {5}), "");       // result only: no message (-5)
    EXPECT_EQ(Dispatch(104, 146, {6, 'x'}), "");  // decoded whole (6)
    EXPECT_EQ(Dispatch(104, 146, {}), "");        // the result byte is missing: not raised
    EXPECT_EQ(results, (std::vector<int>{-5, 6}));
    FailingListener::Results = nullptr;

    // The logon failure's guard logs and swallows too, but other subs let a listener's error pass.
    NetEvents::AddServerNotice(rt::MakeDelegate<void(int32_t, rt::Ref<rt::String>)>(
        [](int32_t, rt::Ref<rt::String>) { corlib::ThrowInvalidOperation("listener failed"); }));
    EXPECT_EQ(Dispatch(101, 111, {}), "");
    EXPECT_EQ(Dispatch(101, 112, {}), "System.InvalidOperationException");
}

TEST_F(PlazaHandlers, LogonBlocksOfEveryKindLandInTheOwnUser)
{
    gs::LogonSuccess user;
    user.userId = 1000;
    Bytes logon = gs::BuildLogonSuccess(user);
    logon.resize(119);
    const auto add = [&](const Bytes& block) { logon.insert(logon.end(), block.begin(), block.end()); };
    add(gs::ExtensionBlock(8, Bytes(10, 0xEE)));  // an unknown kind is skipped whole
    add(gs::TextBlock(9, "nine"));
    add(gs::ExtensionBlock(7, {33, 0, 0, 0}));      // 33 is not the flag
    add(gs::ExtensionBlock(13, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0}));
    add(gs::TextBlock(1001, "k"));
    EXPECT_EQ(Dispatch(101, 110, logon), "");
    rt::Ref<SelfUserInfo> self = data->SelfUser;
    EXPECT_EQ(rt::StringToUtf8(self->Text9.get()), "nine");
    EXPECT_FALSE(self->Kind7Flag);
    EXPECT_EQ(self->Kind13A, 1);
    EXPECT_EQ(self->Kind13B, 2);
    EXPECT_EQ(self->Kind13D, 4);
    EXPECT_EQ(rt::StringToUtf8(self->Text1001.get()), "k");

    // A bank block too short for its number fails the frame after the blocks before it.
    logon.resize(119);
    add(gs::TextBlock(3, "x"));
    add(gs::ExtensionBlock(209, {1, 2, 3}));
    EXPECT_EQ(Dispatch(101, 110, logon), "System.ArgumentException");
    EXPECT_EQ(rt::StringToUtf8(self->Text3.get()), "x");

    // A 31-byte logon: the fields after it read as zeros and the key is 33 zero characters.
    EXPECT_EQ(Dispatch(101, 110, Bytes(31, 0x01)), "");
    EXPECT_EQ(self->Score, 0);
    EXPECT_EQ(self->WebKey->Length(), 33);
    EXPECT_EQ(self->WebKey->Chars()[0], u'\0');
}

}  // namespace

OLX_DEFINE_CLASS(FailingListener, "", "Assembly - Tests.dll");
