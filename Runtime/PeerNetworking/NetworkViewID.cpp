/*
 * Packs view identifiers into as few bits as their values allow and reads them back. The leading
 * bits name the form, so Write and Read must agree on every prefix and field width. Write checks
 * the ranges before it puts out a bit, and Read checks the remaining length before it takes the
 * fields.
 */
#include "Runtime/PeerNetworking/NetworkViewID.h"

#include "Services/Logging/Logging.h"

#include <cstdio>

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (kind == kScene)
        std::snprintf(text, sizeof text, "SceneID: %u Level Prefix: %u", number, levelPrefix);
    else
        std::snprintf(text, sizeof text, "AllocatedID: %u", number);
    return text;
}

bool NetworkViewID::Write(RakNet::BitStream& stream) const
{
    if (kind == kScene)
    {
        // Short scene form: 2 + 4 + 10 = 16 bits. Number 1023 with prefix 15 still fits; number
        // 1024 moves on to the 32-bit form.
        if (number < 1024 && levelPrefix <= 15)
        {
            stream.Write0();
            stream.Write0();
            stream.WriteBits(levelPrefix, 4);
            stream.WriteBits(number, 10);
            return true;
        }
        // Long scene form: 3 + 15 + 14 = 32 bits.
        if (number <= 16383 && levelPrefix <= 32767)
        {
            stream.Write1();
            stream.Write0();
            stream.Write0();
            stream.WriteBits(levelPrefix, 15);
            stream.WriteBits(number, 14);
            return true;
        }
    }
    else if (kind == kAllocated)
    {
        // Allocated numbers carry no level: 2 + 14 = 16 bits up to 16383, and 3 + 29 = 32 bits
        // from 16384 on.
        if (number <= 16383)
        {
            stream.Write0();
            stream.Write1();
            stream.WriteBits(number, 14);
            return true;
        }
        if (number <= 536870911u)
        {
            stream.Write1();
            stream.Write0();
            stream.Write1();
            stream.WriteBits(number, 29);
            return true;
        }
    }
    OLVEX_ERROR("Network view ID '%s' does not fit a packed form; the message is not sent", ToString().c_str());
    return false;
}

bool NetworkViewID::Read(RakNet::BitStream& stream)
{
    *this = NetworkViewID();
    // Sixteen bits is the shortest form, so this one test covers both short layouts below.
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool bit = false;
    stream.ReadBit(bit);
    bool allocated = false;
    if (!bit)
    {
        stream.ReadBit(allocated);
        uint32_t value = 0;
        if (allocated)
        {
            stream.ReadBits(number, 14);
        }
        else
        {
            stream.ReadBits(value, 4);
            levelPrefix = value;
            stream.ReadBits(number, 10);
        }
        kind = allocated ? kAllocated : kScene;
        return true;
    }
    stream.ReadBit(bit);
    if (bit)
    {
        // The 64-bit form: its kind bit, then the rest of it, read whole so that the fields
        // after it are read where they are.
        if (stream.GetNumberOfUnreadBits() < 62)
            return false;
        stream.ReadBit(allocated);
        stream.IgnoreBits(61);
        // Write never produces this form. Only the kind is kept from it; number and prefix stay
        // zero.
        kind = allocated ? kAllocated : kScene;
        return true;
    }
    // Two of the 32 bits are already read, which leaves 30.
    if (stream.GetNumberOfUnreadBits() < 30)
        return false;
    stream.ReadBit(allocated);
    if (allocated)
    {
        stream.ReadBits(number, 29);
    }
    else
    {
        stream.ReadBits(levelPrefix, 15);
        stream.ReadBits(number, 14);
    }
    kind = allocated ? kAllocated : kScene;
    return true;
}
