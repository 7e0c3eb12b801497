#pragma once
// NetworkViewID: the name of a replicated object on the wire, packed into 16 or 32 bits.
// Scene identifiers (kind 1) come with their level; allocated ones (kind 0) come from batches.
//
// Failures: an identifier that fits no packed form is refused with an error, so that the
// caller drops the message instead of sending it with a field missing.

#include "Platform/RakNet/BitStream.h"

#include <cstdint>
#include <string>

struct NetworkViewID
{
    enum Kind : int32_t
    {
        kAllocated = 0,
        kScene = 1,
    };

    uint32_t levelPrefix = 0;
    uint32_t number = 0;
    int32_t kind = kAllocated;

    static NetworkViewID Scene(uint32_t prefix, uint32_t number) { return {prefix, number, kScene}; }
    static NetworkViewID Allocated(uint32_t number) { return {0, number, kAllocated}; }

    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && number == other.number && kind == other.kind;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    bool IsZero() const { return levelPrefix == 0 && number == 0 && kind == 0; }

    // How a scene's views keep their identifiers in its file.
    static const char* GetTypeString() { return "NetworkViewID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(levelPrefix, "m_LevelPrefix");
        transfer.Transfer(number, "m_ID");
        transfer.Transfer(kind, "m_Type");
    }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;
    // False, with an error and nothing written, when the identifier fits no packed form.
    bool Write(RakNet::BitStream& stream) const;
    // False (the identifier zeroed) when the stream runs short.
    bool Read(RakNet::BitStream& stream);
};
