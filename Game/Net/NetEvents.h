#pragma once
// The network event hub: 41 static callback slots between the protocol handlers that decode the
// server's messages and the controllers, panels and services that listen. Three slots carry
// notices of local origin: the connection state (35), web results (18) and ready avatars (29).
//
// Each slot holds one immutable multicast delegate (null when empty). Add appends a registration
// (a callback added twice runs twice); Remove takes away the most recently added equal one (same
// target and method); Set replaces the whole list. A raise reads the slot once and calls that
// list in the order of adding, so a listener that adds or removes during a raise changes only
// later raises. Nothing is caught: a listener's exception leaves the raise at once and reaches
// the raiser (the listeners after it are skipped for this raise).
// Threads: main thread only, no lock.
#include "Game/Net/PropRecords.h"
#include "Game/Net/RoomRecords.h"
#include "Platform/Ravlet/Delegate.h"

class GamePlayer;

using CMD_PROP_LIST = PropListRecord;

// Slot, event (without "On"), handler type, the Add/Remove name, the slot's operations, arguments.
// Operations: List (Add, Remove), SetList (Set, Remove), SetOnly (Set).
#define OLX_NET_EVENTS(X)                                                                              \
    X(0, RoomMessage, RoomMessageHandler, RoomMessage, List, rt::Ref<CMD_GR_Message>)                  \
    X(1, UserInfoPayload, UserInfoPayloadHandler, UserInfoPayload, List, rt::Ref<ByteArray>)           \
    X(2, LogonPayload, LogonPayloadHandler, LogonPayload, List, rt::Ref<ByteArray>)                    \
    X(3, LogonError, LogonErrorHandler, LogonError, List, rt::Ref<CMD_GR_LogonError>)                  \
    X(4, HeartbeatReply, HeartbeatReplyHandler, HeartbeatReply, List)                                  \
    X(5, PlayerInfo, PlayerInfoHandler, PlayerInfo, List, rt::Ref<GamePlayer>)                         \
    X(6, SelfPlayer, SelfPlayerHandler, SelfPlayer, List, rt::Ref<GamePlayer>)                         \
    X(7, UserStatusA, UserStatusAHandler, UserStatusA, List, rt::Ref<CMD_GR_UserStatus>)               \
    X(8, UserStatus, UserStatusHandler, UserStatusB, List, rt::Ref<CMD_GR_UserStatus>)                 \
    X(9, TableInfo, TableInfoHandler, TableInfo, List, rt::Ref<CMD_GR_TableInfo>)                      \
    X(10, TableStatus, TableStatusHandler, TableStatus, List, rt::Ref<CMD_GR_TableStatus>)             \
    X(11, GiftNotify, GiftNotifyHandler, GiftNotify, List, rt::Ref<CMD_GF_GiftNotify>)                 \
    X(12, PropList, PropListHandler, PropList, List, rt::Ref<CMD_PROP_LIST>)                           \
    X(13, NetCode, NetCodeHandler, NetCode, List, uint8_t)                                             \
    X(14, BugleProperty, BuglePropertyHandler, BugleProperty, List, rt::Ref<CMD_GF_BugleProperty>)     \
    X(15, PropBox, PropBoxHandler, PropBox, List, rt::Ref<CMD_USER_PROP_BOX>)                          \
    X(16, Option, OptionHandler, Option, List, rt::Ref<CMD_GF_Option>)                                 \
    X(17, ServiceRecord, ServiceRecordHandler, ServiceRecord, List, rt::Ref<ByteArray>)                \
    X(18, WebResult, WebResultHandler, WebResult, SetList, rt::Ref<rt::String>)                        \
    X(19, MatchResult, MatchResultHandler, MatchResult, List, rt::Ref<CMD_GR_MatchResult2>)            \
    X(20, NetValue, NetValueHandler, NetValue, List, int32_t)                                          \
    X(21, BankResult, BankResultHandler, BankResult, List, rt::Ref<CMD_GP_BankOpreateResult>)          \
    X(22, LowProInfo, LowProInfoHandler, LowProInfo, List, rt::Ref<CMD_GP_LowPro_Info>)                \
    X(23, LowProReturn, LowProReturnHandler, LowProReturn, List, rt::Ref<CMD_GP_LowPro_Return>)        \
    X(24, UserScore, UserScoreHandler, UserScore, List, rt::Ref<CMD_GP_UserScore>)                     \
    X(25, UserChat, UserChatHandler, UserChat, List, rt::Ref<CMD_GR_UserChat>)                         \
    X(26, UserChatB, UserChatBHandler, UserChatB, List, rt::Ref<CMD_GR_UserChat>)                      \
    X(27, UploadFace, UploadFaceHandler, UploadFace, List, rt::Ref<CMD_GP_UploadFaceResult>)           \
    X(28, DownloadFace, DownloadFaceHandler, DownloadFace, List, rt::Ref<CMD_GP_DownloadFaceSuccess>)  \
    X(29, AvatarReady, AvatarReadyHandler, AvatarReady, List, uint32_t, rt::Ref<rt::String>)           \
    X(30, RoomNotify, RoomNotifyHandler, RoomNotify, List)                                             \
    X(31, NetSignal31, NetSignal31Handler, NetSignal31, List)                                          \
    X(32, NetSignal32, NetSignal32Handler, NetSignal32, List)                                          \
    X(33, NetSignal33, NetSignal33Handler, NetSignal33, List)                                          \
    X(34, KeepAliveProbe, KeepAliveProbeHandler, KeepAliveProbe, List)                                 \
    X(35, ConnectionState, ConnectionStateHandler, ConnectionStateB, List, int32_t)                    \
    X(36, ServerNotice, ServerNoticeHandler, ServerNotice, List, int32_t, rt::Ref<rt::String>)         \
    X(37, NewSignReturn, NewSignReturnHandler, NewSignReturn, SetList, rt::Ref<CMD_GP_NewSignReturn>)  \
    X(38, MailOperate, MailOperateHandler, MailOperate, List, rt::Ref<CMD_Mail_Operate_result>)        \
    X(39, ModifyPassword, ModifyPasswordHandler, ModifyPassword, SetOnly,                              \
      rt::Ref<CMD_GP_ModifyLogonPwdResult>)                                                            \
    X(40, ModifyIndividual, ModifyIndividualHandler, ModifyIndividual, List,                           \
      rt::Ref<CMD_GP_ModifyIndividualResult>)

// What every event slot of both hubs does; the hubs name these per slot.
namespace event_slots {

// When set, told of every Add and Remove on either hub before it happens: the slot (the address
// of its static) and the callback. Tests watch with it in which order listeners come and go;
// the game never sets it.
using Watcher = void (*)(const void* slot, rt::DelegateBase* callback, bool added);
inline Watcher s_Watcher = nullptr;

template <class D, class... A>
void Raise(const rt::Ref<D>& slot, A&&... args)
{
    rt::Ref<D> list = slot;  // read once: changes during the raise apply from the next one
    if (!list.is_null_ref())
        list->Invoke(std::forward<A>(args)...);
}

template <class D>
void Add(rt::Ref<D>& slot, D* callback)
{
    if (s_Watcher != nullptr)
        s_Watcher(&slot, callback, true);
    slot = rt::Combine(slot.get(), callback);
}

template <class D>
void Remove(rt::Ref<D>& slot, D* callback)
{
    if (s_Watcher != nullptr)
        s_Watcher(&slot, callback, false);
    slot = rt::Remove(slot.get(), callback);
}

template <class D>
void Set(rt::Ref<D>& slot, D* callback)
{
    slot = callback;
}

}  // namespace event_slots

#define OLX_EVENT_OPS_List(Name, Ops, Handler)                                                         \
    static void Add##Ops(Handler* callback) { event_slots::Add(On##Name, callback); }                  \
    static void Remove##Ops(Handler* callback) { event_slots::Remove(On##Name, callback); }
#define OLX_EVENT_OPS_SetList(Name, Ops, Handler)                                                      \
    static void Set##Ops(Handler* callback) { event_slots::Set(On##Name, callback); }                  \
    static void Remove##Ops(Handler* callback) { event_slots::Remove(On##Name, callback); }
#define OLX_EVENT_OPS_SetOnly(Name, Ops, Handler)                                                      \
    static void Set##Ops(Handler* callback) { event_slots::Set(On##Name, callback); }

#define OLX_DECLARE_EVENT(Slot, Name, Handler, Ops, Mode, ...)                                        \
    using Handler = rt::Delegate<void(__VA_ARGS__)>;                                                   \
    static inline rt::Ref<Handler> On##Name;                                                           \
    template <class... A>                                                                              \
    static void Raise##Name(A&&... args)                                                               \
    {                                                                                                  \
        event_slots::Raise(On##Name, std::forward<A>(args)...);                                        \
    }                                                                                                  \
    OLX_EVENT_OPS_##Mode(Name, Ops, Handler)

struct NetEvents
{
    OLX_NET_EVENTS(OLX_DECLARE_EVENT)

    static constexpr int32_t kSlotCount = 41;
    // Empties every slot (a new process starts with all of them empty).
    static void ClearAll();
};

#define OLX_COUNT_EVENT(...) +1
static_assert(0 OLX_NET_EVENTS(OLX_COUNT_EVENT) == NetEvents::kSlotCount, "one row per slot");

// Handler types by their own names, as listeners spell them.
#define OLX_EXPORT_HANDLER(Slot, Name, Handler, ...) using Handler = NetEvents::Handler;
OLX_NET_EVENTS(OLX_EXPORT_HANDLER)
#undef OLX_EXPORT_HANDLER
