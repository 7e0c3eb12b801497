#pragma once
// The kit's lightweight-database client: requests to a table server (query a table, update or add
// a row, remove a row), each carrying the caller's three-byte protocol version, and the parser of
// the server's query reply (message 78). The table server is an outside program; requests go out
// through the peer the client is attached to and are kept for whoever inspects them.
//
// Threads: the caller's; one owner.
// Failures: a request to a system the peer is not connected to is still kept but not sent; a
// reply that runs short or claims more than it holds is refused whole.

#include "Platform/RakNet/RakPeerInterface.h"

#include <string>
#include <vector>

namespace RakNet
{

// Requests on the wire (first byte), then the version bytes and the fields below.
enum DatabaseRequest : uint8_t
{
    kMsgDatabaseQuery = 81,  // table name
    kMsgDatabaseUpdate = 82, // table name, bit has row id, [u32 row id], u32 cell count, cells
    kMsgDatabaseRemove = 83, // table name, u32 row id
};

struct DatabaseCell
{
    enum Kind : uint8_t
    {
        kNumeric = 0,
        kText = 1,
        kBinary = 2,
    };
    std::string column;
    Kind kind = kNumeric;
    bool present = false;
    double number = 0;
    std::string text;
    std::vector<uint8_t> binary;

    static DatabaseCell Number(const char* column, double value);
    static DatabaseCell Text(const char* column, const std::string& value);
    static DatabaseCell Binary(const char* column, const void* data, size_t size);
};

struct DatabaseRow
{
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;
};

struct DatabaseRequestRecord
{
    DatabaseRequest kind;
    std::string table;
    uint8_t version[3];
    bool hasRowID = false;
    uint32_t rowID = 0;
    std::vector<DatabaseCell> cells;
    SystemAddress to;
    bool sent = false;
};

class LightweightDatabaseClient : public PluginInterface2
{
public:
    void OnAttach(RakPeerInterface* peer) override { m_Peer = peer; }
    void OnDetach(RakPeerInterface* peer) override;
    bool IsAttached() const { return m_Peer != nullptr; }

    void QueryTable(const char* table, const uint8_t version[3], SystemAddress to);
    void UpdateRow(const char* table, const uint8_t version[3], bool hasRowID, uint32_t rowID,
                   const std::vector<DatabaseCell>& cells, SystemAddress to);
    void RemoveRow(const char* table, const uint8_t version[3], uint32_t rowID, SystemAddress to);

    const std::vector<DatabaseRequestRecord>& Requests() const { return m_Requests; }

private:
    void Send(DatabaseRequestRecord& record);
    RakPeerInterface* m_Peer = nullptr;
    std::vector<DatabaseRequestRecord> m_Requests;
};

// Message 78: u32 row count; per row u32 row id, u32 cell count; per cell the text of its column,
// a kind byte, a presence bit and, when present, a 64-bit number (the double's bits), a text, or
// a u32 size and the bytes.
void WriteDatabaseQueryReply(const std::vector<DatabaseRow>& rows, BitStream& out);
bool ParseDatabaseQueryReply(const uint8_t* data, size_t length, std::vector<DatabaseRow>& rows);

} // namespace RakNet
