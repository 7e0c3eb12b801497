#include "Runtime/Persistence/LoadOperations.h"

#include "Runtime/Services/Platform/Platform.h"

#include <algorithm>

namespace
{
// No class with this id is registered here; kept so the test matches the file format's classes.
constexpr int kClassID_EarlyIntegrated74 = 74;

uint32_t LoadAcquire(const uint32_t& value)
{
    return __atomic_load_n(&value, __ATOMIC_ACQUIRE);
}

// Largest power of two not above value (value > 0).
uint32_t FloorPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result <= value / 2)
        result *= 2;
    return result;
}
} // namespace

AwakeInstanceIDQueue::AwakeInstanceIDQueue(MemoryLabel label) : m_Label(label)
{
    m_ReadBlock = m_WriteBlock = NewBlock(static_cast<uint32_t>(m_FirstBlockSize));
    m_Capacity = m_FirstBlockSize;
}

AwakeInstanceIDQueue::~AwakeInstanceIDQueue()
{
    FreeBlocks();
}

AwakeInstanceIDQueue::Block* AwakeInstanceIDQueue::NewBlock(uint32_t size)
{
    Block* block = OLVEX_NEW(Block, m_Label)();
    block->data = static_cast<uint8_t*>(LabelAlloc(size, m_Label, 0, 16, __FILE__, __LINE__));
    block->ownsData = true;
    block->label = m_Label;
    block->size = size;
    block->readPosition = 0;
    block->writePosition = 0;
    block->next = nullptr;
    return block;
}

void AwakeInstanceIDQueue::DeleteBlock(Block* block)
{
    if (block->ownsData)
        LabelFree(block->data, block->label);
    OLVEX_DELETE(block, m_Label);
}

void AwakeInstanceIDQueue::FreeBlocks()
{
    Block* block = m_ReadBlock;
    while (block != nullptr)
    {
        Block* next = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE);
        DeleteBlock(block);
        block = next;
    }
    m_ReadBlock = m_WriteBlock = nullptr;
    __atomic_store_n(&m_Capacity, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_Count, 0, __ATOMIC_SEQ_CST);
}

int AwakeInstanceIDQueue::BlockCount() const
{
    int count = 0;
    for (const Block* block = m_ReadBlock; block != nullptr; block = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE))
        ++count;
    return count;
}

void AwakeInstanceIDQueue::Push(InstanceID id)
{
    Block* block = m_WriteBlock;
    if (block == nullptr)
        return;
    const uint32_t count = static_cast<uint32_t>(__atomic_load_n(&m_Count, __ATOMIC_SEQ_CST));
    const uint32_t n = std::min(static_cast<uint32_t>(m_MaximumBytes) - count, 4u);
    const uint32_t write = block->writePosition;
    const uint32_t read = LoadAcquire(block->readPosition);
    const uint32_t free = std::min(block->size - (write & (block->size - 1)), block->size - (write - read));
    if (std::min(free, n) == 4)
    {
        *reinterpret_cast<InstanceID*>(block->data + (write & (block->size - 1))) = id;
        __atomic_add_fetch(&block->writePosition, 4u, __ATOMIC_RELEASE);
        __atomic_add_fetch(&m_Count, 4, __ATOMIC_SEQ_CST);
    }
    const bool full = block->writePosition - LoadAcquire(block->readPosition) == block->size;
    if (full && __atomic_load_n(&m_Count, __ATOMIC_SEQ_CST) != m_MaximumBytes)
    {
        const uint32_t capacity = static_cast<uint32_t>(Capacity());
        Block* next = NewBlock(FloorPowerOfTwo(2 * capacity - 1));
        __atomic_store_n(&block->next, next, __ATOMIC_RELEASE);
        m_WriteBlock = next;
        __atomic_add_fetch(&m_Capacity, static_cast<int32_t>(next->size), __ATOMIC_SEQ_CST);
    }
}

uint32_t AwakeInstanceIDQueue::Readable(const Block* block) const
{
    const uint32_t read = block->readPosition;
    return std::min(block->size - (read & (block->size - 1)), LoadAcquire(block->writePosition) - read);
}

void AwakeInstanceIDQueue::AdvanceDrainedReadBlock()
{
    // The producer may link the next block only after the consumer took the last id of a full
    // block; without this step the reader would stay on the drained block for good.
    Block* block = m_ReadBlock;
    Block* next = __atomic_load_n(&block->next, __ATOMIC_ACQUIRE);
    if (next == nullptr || block->readPosition != LoadAcquire(block->writePosition))
        return;
    __atomic_sub_fetch(&m_Capacity, static_cast<int32_t>(block->size), __ATOMIC_SEQ_CST);
    m_ReadBlock = next;
    DeleteBlock(block);
}

bool AwakeInstanceIDQueue::Pop(InstanceID& id)
{
    if (m_ReadBlock == nullptr)
        return false;
    if (Readable(m_ReadBlock) < 4)
        AdvanceDrainedReadBlock();
    Block* block = m_ReadBlock;
    if (Readable(block) < 4)
        return false;
    id = *reinterpret_cast<const InstanceID*>(block->data + (block->readPosition & (block->size - 1)));
    __atomic_add_fetch(&block->readPosition, 4u, __ATOMIC_RELEASE);
    __atomic_sub_fetch(&m_Count, 4, __ATOMIC_SEQ_CST);
    AdvanceDrainedReadBlock();
    return true;
}

bool AwakeInstanceIDQueue::IntegrateWithinBudget(int timeBudgetMs, ThreadedObjectIntegrator& integrator)
{
    if (ByteCount() == 0)
        return true;
    const uint64_t start = PlatformAbsoluteTicks();
    for (;;)
    {
        const uint64_t nanoseconds = TicksToNanoseconds(PlatformAbsoluteTicks() - start);
        const int elapsed = static_cast<int>(static_cast<float>(nanoseconds) / 1000000.0f);
        if (elapsed >= timeBudgetMs)
            break;
        if (m_ReadBlock == nullptr)
            break;
        if (Readable(m_ReadBlock) < 4)
            AdvanceDrainedReadBlock();
        if (Readable(m_ReadBlock) < 4)
            break;
        if (!integrator.TryLockLoading())
            return false;
        InstanceID id = 0;
        Pop(id);
        integrator.IntegrateThreadedObject(id);
    }
    return ByteCount() == 0;
}

// ---------------------------------------------------------------------------------------------

bool IsEarlyIntegratedClass(int classID)
{
    return IsDerivedFromClassID(classID, kClassID_EarlyIntegrated74) ||
           IsDerivedFromClassID(classID, kClassID_Texture) || IsDerivedFromClassID(classID, kClassID_Mesh);
}

bool IsIncrementallyIntegratedClass(int classID)
{
    return IsDerivedFromClassID(classID, kClassID_Material) || IsDerivedFromClassID(classID, kClassID_Sprite) ||
           IsEarlyIntegratedClass(classID);
}

void QueueObjectForIntegration(Object* object, AwakeInstanceIDQueue* queue)
{
    if (IsEarlyIntegratedClass(object->GetClassID()))
        queue->Push(object->GetInstanceID());
}
