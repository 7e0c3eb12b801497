#pragma once
// StatePacker: one symmetric object that writes or reads the values of a state update or a
// remote call, in call order. With a previous state it sends only what changed, each value behind
// a one-bit flag, and records the full new state (host byte order, in call order) as the base of
// the next comparison.
//
// Owns: nothing; the stream, the new-state array and the previous bytes are the caller's.
// Threads: a value on the caller's stack.
// Failures: a read that runs short clears ok and leaves the previous (or zero) value; a view
// identifier that cannot be packed clears ok as well. The caller drops the whole message when
// ok is false.

#include "Platform/RakNet/BitStream.h"
#include "Runtime/PeerNetworking/NetworkViewID.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Quaternion.h"
#include "Services/Math/Vector.h"

#include <cstdint>

class StatePacker
{
public:
    // With delta: previous may be null with size 0 (everything compares against zero).
    StatePacker(RakNet::BitStream& stream, dynamic_array<uint8_t>* newState, const uint8_t* previous,
                int previousSize, bool reading);
    StatePacker(RakNet::BitStream& stream, bool reading);

    bool IsReading() const { return m_Reading; }
    bool IsWriting() const { return !m_Reading; }
    bool IsOk() const { return m_Ok; }
    bool HasDataWritten() const { return m_DataWritten; }
    RakNet::BitStream& GetStream() { return m_Stream; }

    void Serialize(bool& value);
    void Serialize(uint8_t& value);
    void Serialize(int32_t& value);
    // A change of at most maxDelta counts as none; -1 sends every value.
    void Serialize(float& value, float maxDelta = -1.0f);
    void Serialize(Vector3f& value, float maxDelta = -1.0f);
    void Serialize(Quaternionf& value, float maxDelta = -1.0f);
    // Raw bytes of the caller's length, never delta-compressed.
    void Serialize(char* bytes, int length);
    void Serialize(NetworkViewID& value);

private:
    bool HasDelta() const { return m_NewState != nullptr; }
    void ReadPrevious(void* out, int size);
    void AppendNew(const void* value, int size);

    RakNet::BitStream& m_Stream;
    bool m_Reading;
    bool m_Ok = true;
    bool m_DataWritten = false;
    const uint8_t* m_Previous = nullptr;
    int m_PreviousSize = 0;
    int m_PreviousPosition = 0;
    dynamic_array<uint8_t>* m_NewState = nullptr;
    int m_NewPosition = 0;
};
