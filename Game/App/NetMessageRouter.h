#pragma once
// Where every received frame ends: Dispatch hands (command, payload) to the handler of its main
// command - the plaza commands 101 to 120 to PlazaMessageHandler, the others to the handlers
// here - which decode the record, keep what the client must remember in the game data and raise
// the matching NetEvents slot, or for main 400 the GameEvents slot of the sub command.
//
// Unknown main or sub commands are dropped without a trace. A handler's failure (a record read
// past its payload, a listener's exception) leaves Dispatch: the network manager's update stops
// there and the frames behind it are dispatched by the next update.
// Threads: main thread, inside NetManager::Update.
#include "Game/Content/ContentNames.h"
#include "Game/Net/NetFrame.h"

struct NetMessageRouter
{
    // Makes Dispatch the receive buffer's router (the game data does this when it wakes).
    static void Install();

    static void Dispatch(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    // `bytes` itself when it holds at least n bytes, else a copy zero-padded to n bytes.
    static rt::Ref<ByteArray> PadBytes(rt::Ref<ByteArray> bytes, int32_t n);

    static void HandleKeepAlive(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleProps(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleRoomLogon(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleRoomUser(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleRoomConfig(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleRoomTables(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleRoomMessage(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleMatchNotice(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleMatch(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleGameFrame(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleFrameOption(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);
    static void HandleGift(rt::Ref<NetFrameCommand> command, rt::Ref<ByteArray> payload);

    // Walks the extension blocks behind the first `start` bytes: each a 4-byte head {u16 size,
    // u16 kind} and `size` data bytes, handed to `apply` (kind, data). A payload shorter than
    // `start`, or a last block that runs past the end, raises ArgumentException; such a block
    // is applied first with zeroed data (the short copy goes to the game log).
    template <class F>
    static void WalkExtensionBlocks(rt::Ref<ByteArray> payload, int32_t start, F&& apply);
    static void ThrowCutShort();

    // Configuration texts.
    static inline const char* kLobbyScene = ContentNames::kLobbyScene;
    static inline const char* kLoadingScene = ContentNames::kLoadingScene;
    static inline const char* kBoxCaption = "OK";
    // A table system message of type 17 with this text is not kept as the last system message.
    static inline const char* kIgnoredSystemText = "";
};

#include "Game/Net/GameUtil.h"
#include "Game/Net/LogonRecords.h"

template <class F>
void NetMessageRouter::WalkExtensionBlocks(rt::Ref<ByteArray> payload, int32_t start, F&& apply)
{
    const int32_t end = payload->Length();
    if (end < start)
        ThrowCutShort();
    for (int32_t at = start; at < end;)
    {
        rt::Ref<ByteArray> headBytes = rt::NewArray<uint8_t>(4);
        ByteUtil::SafeCopy(payload, at, headBytes, 0, std::min(4, end - at));
        rt::Ref<LogonExtraHead> head = rt::New<LogonExtraHead>();
        head->Deserialize(headBytes);
        rt::Ref<ByteArray> data = rt::NewArray<uint8_t>(head->DataSize);
        ByteUtil::SafeCopy(payload, at + 4, data, 0, head->DataSize);
        apply(head->DataKind, data);
        if (end - at < 4 + int32_t(head->DataSize))
            ThrowCutShort();
        at += 4 + head->DataSize;
    }
}
