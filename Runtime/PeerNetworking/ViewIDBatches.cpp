/*
 * Maps batch indices to view numbers and back: batch b covers b * size to b * size + size - 1, so
 * dividing a number by the size gives its batch. Free ranges, filled by AddBatch or by a server
 * that runs out, supply new numbers. Reset fixes the size and drops all batches together, as
 * numbers given out under another size would map to the wrong owner.
 */
#include "Runtime/PeerNetworking/ViewIDBatches.h"

#include <algorithm>

void ViewIDBatchAllocator::Reset(int batchSize, int minimum, int serverPlayer, int ownPlayer)
{
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_OutstandingRequests = 0;
    m_BatchSize = batchSize;
    m_Minimum = minimum;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
}

uint32_t ViewIDBatchAllocator::AllocateBatch(int player)
{
    m_BatchOwners.push_back(player);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

void ViewIDBatchAllocator::AddBatch(uint32_t index)
{
    m_OwnBatches.push_back(index);
    // With a size of 50, batch 3 gives the range 150 to 199.
    m_FreeRanges.push_back(FreeRange{index * static_cast<uint32_t>(m_BatchSize), static_cast<uint32_t>(m_BatchSize)});
}

bool ViewIDBatchAllocator::AllocateViewID(NetworkViewID& out)
{
    for (FreeRange& range : m_FreeRanges)
        if (range.remaining != 0)
        {
            out = NetworkViewID::Allocated(range.next++);
            --range.remaining;
            return true;
        }
    // The server takes batches for itself from the owner table it keeps for everybody, so that
    // its own numbers are never handed to a client.
    const bool server = m_OwnBatches.empty() && m_OwnPlayer != -1 && m_OwnPlayer == m_ServerPlayer;
    if (!server || m_BatchSize <= 0)
        return false;
    const uint32_t batch = AllocateBatch(m_OwnPlayer);
    // The batch's first number is returned below, so the range starts one later: batch 2 of size
    // 50 returns 100 and keeps 101 to 149.
    m_FreeRanges.push_back(FreeRange{batch * static_cast<uint32_t>(m_BatchSize) + 1,
                                     static_cast<uint32_t>(m_BatchSize) - 1});
    out = NetworkViewID::Allocated(batch * static_cast<uint32_t>(m_BatchSize));
    return true;
}

int ViewIDBatchAllocator::FindOwner(const NetworkViewID& id) const
{
    if (id.kind == NetworkViewID::kScene)
        return m_ServerPlayer;
    const uint32_t batch = m_BatchSize == 0 ? 0 : id.number / static_cast<uint32_t>(m_BatchSize);
    // A process with no batches of its own in the list looks in the owner table; number 120 at
    // size 50 is entry 2.
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    if (std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end())
        return m_OwnPlayer;
    return m_ServerPlayer;
}
