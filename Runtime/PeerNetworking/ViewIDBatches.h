#pragma once
// View-ID batches: allocated view identifiers are handed out in batches of consecutive numbers.
// The server keeps which player holds which batch; a client keeps the batches it holds and the
// numbers of them not yet used. From an identifier alone any process tells its owner.
//
// Threads: main thread only, inside the network manager.

#include "Runtime/PeerNetworking/NetworkViewID.h"

#include <cstdint>
#include <vector>

class ViewIDBatchAllocator
{
public:
    void Reset(int batchSize, int minimum, int serverPlayer, int ownPlayer);
    // Server: the new batch's index.
    uint32_t AllocateBatch(int player);
    // Client (and a server for its own views): a batch this process holds.
    void AddBatch(uint32_t index);
    // The next unused number of the held batches; false when they are used up. The server takes
    // a new batch of its own when its are.
    bool AllocateViewID(NetworkViewID& out);
    // -1 when nobody holds the identifier's batch.
    int FindOwner(const NetworkViewID& id) const;
    bool IsMine(const NetworkViewID& id) const { return FindOwner(id) == m_OwnPlayer; }
    // Batches a new client gets so it can allocate the minimum.
    int BatchCountForNewClient() const { return m_BatchSize == 0 ? 1 : (m_Minimum - 1) / m_BatchSize + 1; }

    int GetBatchSize() const { return m_BatchSize; }
    int GetMinimum() const { return m_Minimum; }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int& OutstandingRequests() { return m_OutstandingRequests; }
    const std::vector<uint32_t>& OwnBatches() const { return m_OwnBatches; }

private:
    struct FreeRange
    {
        uint32_t next;
        uint32_t remaining;
    };
    std::vector<int> m_BatchOwners;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<FreeRange> m_FreeRanges;
    int m_BatchSize = 50;
    int m_Minimum = 100;
    int m_OutstandingRequests = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
