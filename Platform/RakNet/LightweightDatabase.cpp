#include "Platform/RakNet/LightweightDatabase.h"

#include <cstring>

namespace RakNet
{
namespace
{

void WriteText(BitStream& out, const std::string& text)
{
    StringCompressor::Instance().EncodeString(text.data(), text.size(), out);
}

bool ReadText(BitStream& in, std::string& text)
{
    std::vector<char> bytes;
    if (!StringCompressor::Instance().DecodeString(bytes, in))
        return false;
    text.assign(bytes.begin(), bytes.end());
    return true;
}

void WriteCell(BitStream& out, const DatabaseCell& cell)
{
    WriteText(out, cell.column);
    out.WriteU8(cell.kind);
    out.WriteBit(cell.present);
    if (!cell.present)
        return;
    switch (cell.kind)
    {
    case DatabaseCell::kNumeric:
    {
        uint64_t bits;
        std::memcpy(&bits, &cell.number, sizeof bits);
        out.WriteU64(bits);
        break;
    }
    case DatabaseCell::kText:
        WriteText(out, cell.text);
        break;
    case DatabaseCell::kBinary:
        out.WriteU32(static_cast<uint32_t>(cell.binary.size()));
        out.WriteBytes(cell.binary.data(), cell.binary.size());
        break;
    }
}

bool ReadCell(BitStream& in, DatabaseCell& cell)
{
    uint8_t kind = 0;
    if (!ReadText(in, cell.column) || !in.ReadU8(kind) || kind > DatabaseCell::kBinary || !in.ReadBit(cell.present))
        return false;
    cell.kind = static_cast<DatabaseCell::Kind>(kind);
    if (!cell.present)
        return true;
    switch (cell.kind)
    {
    case DatabaseCell::kNumeric:
    {
        uint64_t bits = 0;
        if (!in.ReadU64(bits))
            return false;
        std::memcpy(&cell.number, &bits, sizeof bits);
        return true;
    }
    case DatabaseCell::kText:
        return ReadText(in, cell.text);
    case DatabaseCell::kBinary:
    {
        uint32_t size = 0;
        // The size is checked against what is left before anything is allocated.
        if (!in.ReadU32(size) || size > in.GetNumberOfUnreadBits() / 8)
            return false;
        cell.binary.resize(size);
        return in.ReadBytes(cell.binary.data(), size);
    }
    }
    return false;
}

} // namespace

DatabaseCell DatabaseCell::Number(const char* column, double value)
{
    DatabaseCell cell;
    cell.column = column;
    cell.kind = kNumeric;
    cell.present = true;
    cell.number = value;
    return cell;
}

DatabaseCell DatabaseCell::Text(const char* column, const std::string& value)
{
    DatabaseCell cell;
    cell.column = column;
    cell.kind = kText;
    cell.present = true;
    cell.text = value;
    return cell;
}

DatabaseCell DatabaseCell::Binary(const char* column, const void* data, size_t size)
{
    DatabaseCell cell;
    cell.column = column;
    cell.kind = kBinary;
    cell.present = true;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    cell.binary.assign(bytes, bytes + size);
    return cell;
}

void LightweightDatabaseClient::OnDetach(RakPeerInterface* peer)
{
    if (peer == m_Peer)
        m_Peer = nullptr;
}

void LightweightDatabaseClient::Send(DatabaseRequestRecord& record)
{
    if (m_Peer == nullptr)
        return;
    BitStream out;
    out.WriteU8(record.kind);
    out.WriteBytes(record.version, 3);
    WriteText(out, record.table);
    if (record.kind == kMsgDatabaseUpdate)
    {
        out.WriteBit(record.hasRowID);
        if (record.hasRowID)
            out.WriteU32(record.rowID);
        out.WriteU32(static_cast<uint32_t>(record.cells.size()));
        for (const DatabaseCell& cell : record.cells)
            WriteCell(out, cell);
    }
    else if (record.kind == kMsgDatabaseRemove)
        out.WriteU32(record.rowID);
    record.sent = m_Peer->Send(&out, HIGH_PRIORITY, RELIABLE_ORDERED, 0, record.to, false);
}

void LightweightDatabaseClient::QueryTable(const char* table, const uint8_t version[3], SystemAddress to)
{
    DatabaseRequestRecord record{kMsgDatabaseQuery, table, {version[0], version[1], version[2]}, false, 0, {}, to, false};
    Send(record);
    m_Requests.push_back(std::move(record));
}

void LightweightDatabaseClient::UpdateRow(const char* table, const uint8_t version[3], bool hasRowID, uint32_t rowID,
                                          const std::vector<DatabaseCell>& cells, SystemAddress to)
{
    DatabaseRequestRecord record{kMsgDatabaseUpdate, table, {version[0], version[1], version[2]}, hasRowID, rowID,
                                 cells, to, false};
    Send(record);
    m_Requests.push_back(std::move(record));
}

void LightweightDatabaseClient::RemoveRow(const char* table, const uint8_t version[3], uint32_t rowID, SystemAddress to)
{
    DatabaseRequestRecord record{kMsgDatabaseRemove, table, {version[0], version[1], version[2]}, true, rowID, {}, to,
                                 false};
    Send(record);
    m_Requests.push_back(std::move(record));
}

void WriteDatabaseQueryReply(const std::vector<DatabaseRow>& rows, BitStream& out)
{
    out.WriteU8(kMsgDatabaseQueryReply);
    out.WriteU32(static_cast<uint32_t>(rows.size()));
    for (const DatabaseRow& row : rows)
    {
        out.WriteU32(row.rowID);
        out.WriteU32(static_cast<uint32_t>(row.cells.size()));
        for (const DatabaseCell& cell : row.cells)
            WriteCell(out, cell);
    }
}

bool ParseDatabaseQueryReply(const uint8_t* data, size_t length, std::vector<DatabaseRow>& rows)
{
    rows.clear();
    if (data == nullptr || length == 0)
        return false;
    BitStream in(data, length);
    uint8_t identifier = 0;
    uint32_t count = 0;
    // A row takes at least 64 bits, a cell at least 27: counts beyond that are refused unread.
    if (!in.ReadU8(identifier) || identifier != kMsgDatabaseQueryReply || !in.ReadU32(count) ||
        count > in.GetNumberOfUnreadBits() / 64)
        return false;
    rows.resize(count);
    for (DatabaseRow& row : rows)
    {
        uint32_t cells = 0;
        if (!in.ReadU32(row.rowID) || !in.ReadU32(cells) || cells > in.GetNumberOfUnreadBits() / 27)
        {
            rows.clear();
            return false;
        }
        row.cells.resize(cells);
        for (DatabaseCell& cell : row.cells)
            if (!ReadCell(in, cell))
            {
                rows.clear();
                return false;
            }
    }
    return true;
}

} // namespace RakNet
