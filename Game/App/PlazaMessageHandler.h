#pragma once
// The handlers of the plaza (login server) commands: 101 logon and the own user's services,
// 102 the game lists, 103 (ignored), 104 avatar and personal data, 110 score and bank, 120 the
// relief allowance. They write the own user and the lists into the game data and raise NetEvents.
//
// Failures pass to the router (ending this update's dispatch) except in two guarded places:
// 101/111 logs any error to the game log, 104/146 drops it. A list entry whose key is already
// stored replaces it: the type, kind and group lists come after every logon, so a repeated key
// is news, not a fault. The server list (102/123) is read whole before it replaces the old one:
// a list cut short fails and leaves the old one in place.
// Threads: main thread, inside NetManager::Update.
#include "Game/Net/NetFrame.h"

struct PlazaMessageHandler
{
    static void HandleLogon(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleServerList(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleMain103(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleUserService(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleScoreService(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleLowPro(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
};
