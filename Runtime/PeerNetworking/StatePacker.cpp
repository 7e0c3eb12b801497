/*
 * Reads or writes values on a bit stream through the same Serialize calls, either plainly or as a
 * delta against a previous state. With a delta, a value is compared with its place in the previous
 * record, and the value now agreed on is appended to a new record. The records hold bytes by
 * position without tags, so reader and writer have to serialize the same types in the same order.
 * Failures are gathered in m_Ok and do not stop later calls, while m_DataWritten tells whether
 * anything new went out.
 */
#include "Runtime/PeerNetworking/StatePacker.h"

#include <cmath>
#include <cstring>

// A null previous state counts as empty whatever size is given, so ReadPrevious does not copy from
// a null pointer.
StatePacker::StatePacker(RakNet::BitStream& stream, dynamic_array<uint8_t>* newState, const uint8_t* previous,
                         int previousSize, bool reading)
    : m_Stream(stream), m_Reading(reading), m_Previous(previous), m_PreviousSize(previous ? previousSize : 0),
      m_NewState(newState)
{
}

StatePacker::StatePacker(RakNet::BitStream& stream, bool reading) : m_Stream(stream), m_Reading(reading) {}

void StatePacker::ReadPrevious(void* out, int size)
{
    // Past the end of the previous state the value is zero; the position still advances.
    std::memset(out, 0, static_cast<size_t>(size));
    // With 6 bytes of state and the position at 4, an int gets the last 2 bytes and two zeros. For
    // the next int the position is 8, available is -2, and nothing is copied.
    const int available = m_PreviousSize - m_PreviousPosition;
    if (available > 0)
        std::memcpy(out, m_Previous + m_PreviousPosition, static_cast<size_t>(available < size ? available : size));
    m_PreviousPosition += size;
}

// Reached only with a delta, since m_NewState is used without a null check. The buffer grows when
// it is too short; otherwise its bytes are overwritten in place.
void StatePacker::AppendNew(const void* value, int size)
{
    const size_t at = static_cast<size_t>(m_NewPosition);
    if (m_NewState->size() < at + static_cast<size_t>(size))
        m_NewState->resize_uninitialized(at + static_cast<size_t>(size));
    std::memcpy(m_NewState->data() + at, value, static_cast<size_t>(size));
    m_NewPosition += size;
}

void StatePacker::Serialize(bool& value)
{
    if (!HasDelta())
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBit(value))
                m_Ok = false;
            return;
        }
        m_Stream.WriteBit(value);
        m_DataWritten = true;
        return;
    }
    uint8_t previous = 0;
    ReadPrevious(&previous, 1);
    if (m_Reading)
    {
        // A bool's one bit is its value, not a change flag.
        bool read = previous != 0;
        if (!m_Stream.ReadBit(read))
        {
            // On a short stream the previous value stands and is recorded below, so the new record
            // still advances by its one byte.
            m_Ok = false;
            read = previous != 0;
        }
        value = read;
    }
    else
    {
        // The bit is written even when nothing changed, because the reader takes one in any case;
        // only a change sets m_DataWritten.
        m_Stream.WriteBit(value);
        if (value != (previous != 0))
            m_DataWritten = true;
    }
    const uint8_t stored = value ? 1 : 0;
    AppendNew(&stored, 1);
}

namespace
{

template <class T>
bool ReadPlain(RakNet::BitStream& stream, T& value);
template <>
bool ReadPlain(RakNet::BitStream& stream, uint8_t& value) { return stream.ReadU8(value); }
template <>
bool ReadPlain(RakNet::BitStream& stream, int32_t& value) { return stream.ReadI32(value); }
template <>
bool ReadPlain(RakNet::BitStream& stream, float& value) { return stream.ReadFloat(value); }
template <>
bool ReadPlain(RakNet::BitStream& stream, NetworkViewID& value) { return value.Read(stream); }

void WritePlain(RakNet::BitStream& stream, uint8_t value) { stream.WriteU8(value); }
void WritePlain(RakNet::BitStream& stream, int32_t value) { stream.WriteI32(value); }
void WritePlain(RakNet::BitStream& stream, float value) { stream.WriteFloat(value); }
void WritePlain(RakNet::BitStream& stream, const NetworkViewID& value) { value.Write(stream); }

// Integers and identifiers ignore the threshold and are compared exactly.
bool Same(uint8_t a, uint8_t b, float) { return a == b; }
bool Same(int32_t a, int32_t b, float) { return a == b; }
bool Same(float a, float b, float maxDelta) { return maxDelta >= 0.0f && std::fabs(a - b) <= maxDelta; }
bool Same(const NetworkViewID& a, const NetworkViewID& b, float) { return a == b; }

// The record keeps an identifier as its three 4-byte fields.
struct StoredViewID
{
    uint32_t prefix, number;
    int32_t kind;
};
// The record is copied as raw bytes, so it may hold no padding.
static_assert(sizeof(StoredViewID) == 12);

} // namespace

// `ok` and `written` change only on a failure or a write, so the outcome of earlier values is
// kept. `store` tells the caller to append `stored`, which is filled only with a delta. An
// unchanged int costs 1 bit and a changed one 33, against 32 without a delta.
template <class T>
static void SerializeValue(StatePacker& packer, T& value, float maxDelta, bool delta, bool& ok, bool& written,
                           RakNet::BitStream& stream, const T& previous, T& stored, bool& store)
{
    (void)packer;
    store = delta;
    if (packer.IsReading())
    {
        if (!delta)
        {
            if (!ReadPlain(stream, value))
                ok = false;
            return;
        }
        bool changed = false;
        if (!stream.ReadBit(changed))
        {
            ok = false;
            value = previous;
        }
        else if (!changed)
            value = previous;
        else if (!ReadPlain(stream, value))
        {
            // The fallback also replaces whatever a failed read left in the value, so what is
            // recorded below is a whole previous value.
            ok = false;
            value = previous;
        }
        stored = value;
        return;
    }
    if (!delta)
    {
        WritePlain(stream, value);
        written = true;
        return;
    }
    if (Same(value, previous, maxDelta))
    {
        // The old value is kept, so changes below the threshold never add up unsent.
        stream.Write0();
        stored = previous;
        return;
    }
    stream.Write1();
    WritePlain(stream, value);
    written = true;
    stored = value;
}

void StatePacker::Serialize(uint8_t& value)
{
    uint8_t previous = 0, stored = 0;
    bool store = false;
    if (HasDelta())
        ReadPrevious(&previous, 1);
    SerializeValue(*this, value, -1.0f, HasDelta(), m_Ok, m_DataWritten, m_Stream, previous, stored, store);
    if (store)
        AppendNew(&stored, 1);
}

void StatePacker::Serialize(int32_t& value)
{
    // The old bytes are fetched before the comparison and as many are appended after it, so with a
    // delta both positions move by 4 per int, and without one neither moves.
    int32_t previous = 0, stored = 0;
    bool store = false;
    if (HasDelta())
        ReadPrevious(&previous, 4);
    SerializeValue(*this, value, -1.0f, HasDelta(), m_Ok, m_DataWritten, m_Stream, previous, stored, store);
    if (store)
        AppendNew(&stored, 4);
}

void StatePacker::Serialize(float& value, float maxDelta)
{
    float previous = 0, stored = 0;
    bool store = false;
    if (HasDelta())
        ReadPrevious(&previous, 4);
    SerializeValue(*this, value, maxDelta, HasDelta(), m_Ok, m_DataWritten, m_Stream, previous, stored, store);
    if (store)
        AppendNew(&stored, 4);
}

void StatePacker::Serialize(Vector3f& value, float maxDelta)
{
    // Each component has its own change flag and threshold. With a delta, a move along one axis
    // costs 33 + 1 + 1 = 35 bits, against 96 without.
    for (int i = 0; i < 3; ++i)
        Serialize(value[i], maxDelta);
}

void StatePacker::Serialize(Quaternionf& value, float maxDelta)
{
    Serialize(value.x, maxDelta);
    Serialize(value.y, maxDelta);
    Serialize(value.z, maxDelta);
    Serialize(value.w, maxDelta);
}

// Raw bytes take no part in the delta: they are sent whole and neither record moves. The length is
// not written, so the reader has to pass the same one as the writer.
void StatePacker::Serialize(char* bytes, int length)
{
    if (length <= 0)
        return;
    if (m_Reading)
    {
        if (!m_Stream.ReadBytes(bytes, static_cast<size_t>(length)))
            m_Ok = false;
        return;
    }
    m_Stream.WriteBytes(bytes, static_cast<size_t>(length));
    m_DataWritten = true;
}

void StatePacker::Serialize(NetworkViewID& value)
{
    StoredViewID previousRecord{0, 0, 0};
    if (HasDelta())
        ReadPrevious(&previousRecord, sizeof previousRecord);
    const NetworkViewID previous{previousRecord.prefix, previousRecord.number, previousRecord.kind};
    NetworkViewID stored;
    bool store = false;
    // Writing is handled here and not in SerializeValue, because Write can fail and WritePlain
    // drops its answer; here a failure clears m_Ok.
    if (!m_Reading && !HasDelta())
    {
        if (value.Write(m_Stream))
            m_DataWritten = true;
        else
            m_Ok = false;
        return;
    }
    if (!m_Reading && !(value == previous))
    {
        m_Stream.Write1();
        if (!value.Write(m_Stream))
            m_Ok = false;
        m_DataWritten = true;
        stored = value;
        store = true;
    }
    else if (!m_Reading)
    {
        m_Stream.Write0();
        stored = previous;
        store = true;
    }
    else
    {
        // SerializeValue sets this only when it writes, so on the reading path it stays false and
        // m_DataWritten is left alone.
        bool written = false;
        SerializeValue(*this, value, -1.0f, HasDelta(), m_Ok, written, m_Stream, previous, stored, store);
    }
    // Reading without a delta leaves store false, and plain writing has already returned, so a
    // record is appended only with a delta.
    if (store)
    {
        const StoredViewID record{stored.levelPrefix, stored.number, stored.kind};
        AppendNew(&record, sizeof record);
    }
}
