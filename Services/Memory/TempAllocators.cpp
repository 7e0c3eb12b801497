/*
 * Serves short-lived memory two ways: a per-thread stack of blocks, and a set of shared linear
 * blocks that several threads claim from with atomics. StackAllocator takes no lock, because
 * TLSAllocator passes each request to the stack attached to the calling thread; what does not fit
 * goes to the kMemTempJobAlloc allocator. ThreadsafeLinearAllocator sends what it cannot place to
 * the router under kMemTempOverflow. Both write a 16-byte header just before the pointer they
 * return, and freeing, resizing and sizing read it back. A thread has to be attached before it can
 * allocate through TLSAllocator, and detaching destroys its stack.
 */
#include "Services/Memory/Allocators.h"

#include "Services/Logging/Logging.h"

#include <cstring>

namespace
{
const size_t kStackHeaderSpace = 16;
// Lowest bit of sizeWord; the size sits in the 31 bits above it, so 100 live bytes are stored as
// 200 and as 201 once freed.
const uint32_t kFreedBit = 1;

// Align must be a power of two: 20 with align 16 gives 35 & ~15 = 32, and a value already aligned
// is unchanged.
size_t AlignUp(size_t value, size_t align)
{
    return (value + align - 1) & ~(align - 1);
}
char* AlignUp(char* ptr, size_t align)
{
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(ptr), align));
}
int AlignTo16(int align)
{
    return static_cast<int>(AlignUp(static_cast<size_t>(align), 16));
}
}

// ---------------------------------------------------------------------------------------
// StackAllocator

StackAllocator::StackAllocator(size_t size, const char* name, MemoryRouter* router)
    : BaseAllocator(name), m_Top(nullptr), m_OverflowBytes(0), m_PeakOverflowBytes(0), m_Router(router)
{
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(size));
    // With no block the size is 0 and Allocate sends each request to the overflow allocator.
    m_BlockSize = m_Block ? size : 0;
    m_TotalBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block);
}

// Valid only for a pointer inside m_Block; overflow blocks carry no header of this kind, so
// callers test InBlock first.
StackAllocator::Header* StackAllocator::HeaderOf(const void* ptr)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - kStackHeaderSpace);
}

bool StackAllocator::InBlock(const void* ptr) const
{
    const char* p = static_cast<const char*>(ptr);
    return m_Block && p >= m_Block && p < m_Block + m_BlockSize;
}

BaseAllocator* StackAllocator::OverflowAllocator()
{
    return m_Router ? m_Router->AllocatorForLabel(kMemTempJobAlloc) : nullptr;
}

// Places the block above the top one, or in the overflow allocator when it does not fit. With
// align 16 and an empty, aligned m_Block, 100 bytes need 128: the header is at offset 0 and the
// block at 16. The next request starts from the end, 116, rounded up to 128, so its block is at
// 144.
void* StackAllocator::Allocate(size_t size, int align)
{
    size_t alignment = static_cast<size_t>(align);
    char* end = m_Top ? m_Top + (HeaderOf(m_Top)->sizeWord >> 1) : m_Block;
    char* p = end ? AlignUp(end, alignment) : nullptr;
    if (p && InBlock(p))
    {
        size_t room = static_cast<size_t>(m_Block + m_BlockSize - p);
        // A whole multiple of the alignment, so the block stays aligned; for align 64 the header
        // fills only the last 16 of the 64 bytes.
        size_t headerSpace = AlignUp(kStackHeaderSpace, alignment);
        size_t need = (size + headerSpace + alignment - 1) & ~(alignment - 1);
        // The size must fit the 31 bits of sizeWord. The test also refuses a size so large that
        // the sum in need wrapped round to a small number.
        if (room >= need && size < (size_t(1) << 31))
        {
            char* block = p + headerSpace;
            Header* header = HeaderOf(block);
            header->previousTop = m_Top;
            header->sizeWord = static_cast<uint32_t>(size << 1);
            m_Top = block;
            AddUsed(size);
            m_OverheadBytes += kStackHeaderSpace;
            ++m_AllocationCount;
            return block;
        }
    }
    BaseAllocator* overflow = OverflowAllocator();
    if (!overflow)
        return nullptr;
    void* block = overflow->Allocate(size, AlignTo16(align));
    if (block)
    {
        // Counts the size the overflow allocator reports, which is the figure taken off again on
        // release. The peak tells EndOfFrame how much larger the block should be.
        m_OverflowBytes += overflow->BlockSize(block);
        if (m_OverflowBytes > m_PeakOverflowBytes)
            m_PeakOverflowBytes = m_OverflowBytes;
    }
    return block;
}

// Blocks may be freed in any order, but space returns only from the top. With A, B and C stacked,
// freeing B just marks it; freeing C then pops C and B and stops at A, which is still live.
void StackAllocator::Release(void* ptr)
{
    Header* header = HeaderOf(ptr);
    m_UsedBytes -= header->sizeWord >> 1;
    m_OverheadBytes -= kStackHeaderSpace;
    --m_AllocationCount;
    header->sizeWord |= kFreedBit;
    if (ptr != m_Top)
        return;  // its space comes back when the blocks above it are released
    do
        m_Top = HeaderOf(m_Top)->previousTop;
    while (m_Top && (HeaderOf(m_Top)->sizeWord & kFreedBit));
}

// Anything outside m_Block is taken to be an overflow block, so the result is true even for null;
// callers must pass only pointers that this stack handed out.
bool StackAllocator::DeallocateIfOwned(void* ptr)
{
    if (!ptr)
        return true;
    if (InBlock(ptr))
    {
        Release(ptr);
        return true;
    }
    if (BaseAllocator* overflow = OverflowAllocator())
    {
        // The size has to be read before the block is given back.
        m_OverflowBytes -= overflow->BlockSize(ptr);
        overflow->Deallocate(ptr);
    }
    return true;
}

void StackAllocator::Deallocate(void* ptr)
{
    DeallocateIfOwned(ptr);
}

// Stays in place when a block shrinks or when the top block has room to grow; otherwise allocates,
// copies and releases. An overflow block is resized by the overflow allocator and does not return
// to the stack.
void* StackAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (!ptr)
        return Allocate(size, align);
    size_t alignment = static_cast<size_t>(align);
    if (InBlock(ptr))
    {
        char* end = m_Top ? m_Top + (HeaderOf(m_Top)->sizeWord >> 1) : m_Block;
        ptrdiff_t taken = AlignUp(end, alignment) - m_Block;
        size_t room = taken < static_cast<ptrdiff_t>(m_BlockSize) ? m_BlockSize - static_cast<size_t>(taken) : 0;
        Header* header = HeaderOf(ptr);
        size_t old = header->sizeWord >> 1;
        bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (alignment - 1)) == 0;
        // For the top block, room + old is what it could span: with 50 bytes held and 100 free
        // above, it can become at most 149 bytes.
        if ((old >= size || ptr == m_Top) && aligned && room + old > size)
        {
            header->sizeWord = static_cast<uint32_t>(size << 1) | (header->sizeWord & kFreedBit);
            m_UsedBytes -= old;
            AddUsed(size);
            return ptr;
        }
        void* moved = Allocate(size, align);
        if (!moved)
            return nullptr;
        // Copy before Release. If the new block lies above the old one, the old space comes back
        // only when the new one is popped.
        memcpy(moved, ptr, old < size ? old : size);
        Release(ptr);
        return moved;
    }
    BaseAllocator* overflow = OverflowAllocator();
    if (!overflow)
        return nullptr;
    size_t oldSize = overflow->BlockSize(ptr);
    void* moved = overflow->Reallocate(ptr, size, AlignTo16(align));
    if (moved)
    {
        // The new size is added before the old one is removed, so the peak covers both blocks
        // together.
        m_OverflowBytes += overflow->BlockSize(moved);
        if (m_OverflowBytes > m_PeakOverflowBytes)
            m_PeakOverflowBytes = m_OverflowBytes;
        m_OverflowBytes -= oldSize;
    }
    return moved;
}

bool StackAllocator::Owns(const void* ptr)
{
    if (ptr && ptr == m_Top)
        return true;
    if (m_Top)
        return InBlock(ptr);
    BaseAllocator* overflow = OverflowAllocator();
    return overflow && overflow->Owns(ptr);
}

size_t StackAllocator::BlockSize(const void* ptr)
{
    if (InBlock(ptr))
        return HeaderOf(ptr)->sizeWord >> 1;
    BaseAllocator* overflow = OverflowAllocator();
    return overflow ? overflow->BlockSize(ptr) : 0;
}

// Powers of two up to 2 MiB, then steps of 1 MiB: a need of 1.5 MiB gives 2 MiB, and 2.5 MiB gives
// 3 MiB.
size_t StackAllocator::RegrowSize(size_t needed)
{
    const size_t kMiB = 1024 * 1024;
    size_t n = 1;
    while (n < needed)
        n = n <= kMiB ? n * 2 : n + kMiB;
    return n;
}

// Enlarges the block so that the overflow seen since the last regrowth would fit. It acts only
// when no stack or overflow block is live, since the memory is replaced without copying; until
// then the peak is kept for a later frame.
void StackAllocator::EndOfFrame(bool)
{
    if (m_Top || m_OverflowBytes != 0 || m_PeakOverflowBytes == 0)
        return;
    size_t size = RegrowSize(m_BlockSize + m_PeakOverflowBytes);
    LowLevelAllocator::Free(m_Block);
    m_Block = static_cast<char*>(LowLevelAllocator::Malloc(size));
    if (!m_Block)
    {
        // The larger size was refused, so ask for the previous one; if that fails too, the size
        // becomes 0 and requests overflow.
        size = m_BlockSize;
        m_Block = static_cast<char*>(LowLevelAllocator::Malloc(size));
    }
    m_BlockSize = m_Block ? size : 0;
    m_TotalBytes = m_BlockSize;
    m_OverflowBytes = 0;
    m_PeakOverflowBytes = 0;
}

void StackAllocator::Resize(size_t size)
{
    // Realloc may move the memory, which would leave live pointers and the previousTop links
    // dangling.
    if (m_Top)
        return;
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, size));
    if (!block)
        return;
    m_Block = block;
    m_BlockSize = size;
    m_TotalBytes = size;
}

// ---------------------------------------------------------------------------------------
// TLSAllocator

namespace
{
// One variable per thread for the whole program, not per TLSAllocator, so two instances would
// share the same stacks.
thread_local StackAllocator* t_ThreadStack = nullptr;
int g_TlsInstanceCount = 0;

// Built by placement new in low-level memory, so making it does not enter the replaced operator
// new. It is never destroyed and stays usable during static teardown.
Mutex& StackTableMutex()
{
    static Mutex* mutex = new (LowLevelAllocator::Malloc(sizeof(Mutex))) Mutex();
    return *mutex;
}
}

// Holding the lock keeps each stack alive while it is read, because DetachThread clears the slot
// under the same lock before destroying the stack.
template <class T, size_t N>
size_t SumOverStacks(T* const (&stacks)[N], size_t (BaseAllocator::*counter)() const)
{
    ScopedMutexLock lock(StackTableMutex());
    size_t sum = 0;
    for (T* stack : stacks)
        sum += stack ? (stack->*counter)() : 0;
    return sum;
}

template <class T>
TLSAllocator<T>::TLSAllocator(const char* name, MemoryRouter* router) : BaseAllocator(name), m_Stacks(), m_Router(router)
{
    // The value before the add is tested, so the first instance sees 0. A second one is reported
    // but still constructed.
    if (__atomic_fetch_add(&g_TlsInstanceCount, 1, __ATOMIC_SEQ_CST) != 0)
        ReportLogEntry("Only one instance of the TLS allocator is allowed because of TLS implementation", 0, "", 19,
                       kLogModeError, 0, 0, nullptr);
}

template <class T>
TLSAllocator<T>::~TLSAllocator()
{
    __atomic_fetch_sub(&g_TlsInstanceCount, 1, __ATOMIC_SEQ_CST);
}

template <class T>
T* TLSAllocator<T>::CurrentStack()
{
    return t_ThreadStack;
}

// Returns null on a thread with no stack attached; the other calls likewise do nothing, or return
// false or 0, there.
template <class T>
void* TLSAllocator<T>::Allocate(size_t size, int align)
{
    T* stack = CurrentStack();
    return stack ? stack->Allocate(size, align) : nullptr;
}

template <class T>
void* TLSAllocator<T>::Reallocate(void* ptr, size_t size, int align)
{
    T* stack = CurrentStack();
    return stack ? stack->Reallocate(ptr, size, align) : nullptr;
}

template <class T>
void TLSAllocator<T>::Deallocate(void* ptr)
{
    if (T* stack = CurrentStack())
        stack->DeallocateIfOwned(ptr);
}

template <class T>
bool TLSAllocator<T>::DeallocateIfOwned(void* ptr)
{
    T* stack = CurrentStack();
    return stack ? stack->DeallocateIfOwned(ptr) : false;
}

template <class T>
bool TLSAllocator<T>::Owns(const void* ptr)
{
    T* stack = CurrentStack();
    return stack ? stack->Owns(ptr) : false;
}

template <class T>
size_t TLSAllocator<T>::BlockSize(const void* ptr)
{
    T* stack = CurrentStack();
    return stack ? stack->BlockSize(ptr) : 0;
}

template <class T>
bool TLSAllocator<T>::IsSearchable()
{
    return CurrentStack() != nullptr;
}

template <class T>
size_t TLSAllocator<T>::UsedBytes() const
{
    return SumOverStacks(m_Stacks, &BaseAllocator::UsedBytes);
}

template <class T>
size_t TLSAllocator<T>::TotalBytes() const
{
    return SumOverStacks(m_Stacks, &BaseAllocator::TotalBytes);
}

template <class T>
size_t TLSAllocator<T>::OverheadBytes() const
{
    return SumOverStacks(m_Stacks, &BaseAllocator::OverheadBytes);
}

// Must run on the thread that will use the stack. The table serves only the sums: with no empty
// slot the stack still works for its thread but is not counted.
template <class T>
void TLSAllocator<T>::AttachThread(StackAllocator* stack)
{
    t_ThreadStack = stack;
    ScopedMutexLock lock(StackTableMutex());
    for (T*& slot : m_Stacks)
    {
        if (!slot)
        {
            slot = stack;
            break;
        }
    }
}

template <class T>
void TLSAllocator<T>::DetachThread()
{
    T* stack = t_ThreadStack;
    // Cleared first, so the router call below cannot be led back to the stack being destroyed.
    t_ThreadStack = nullptr;
    if (!stack)
        return;
    {
        ScopedMutexLock lock(StackTableMutex());
        for (T*& slot : m_Stacks)
        {
            if (slot == stack)
                slot = nullptr;
        }
    }
    stack->~T();
    // The stack object must have been allocated under kMemManager. The lock is already released
    // here.
    m_Router->Deallocate(stack, kMemManager);
}

template <class T>
void TLSAllocator<T>::EndOfFrame(bool final)
{
    if (T* stack = CurrentStack())
        stack->EndOfFrame(final);
}

// The member templates are defined only in this .cpp, so this instantiation is what other files
// link to.
template class TLSAllocator<StackAllocator>;

StackAllocator* MemoryRouter::CurrentThreadStack()
{
    // Defined here because t_ThreadStack is local to this file.
    return m_ThreadTemp ? t_ThreadStack : nullptr;
}

// ---------------------------------------------------------------------------------------
// ThreadsafeLinearAllocator

namespace
{
ThreadsafeLinearAllocator::Header* JobHeaderOf(const void* ptr)
{
    return reinterpret_cast<ThreadsafeLinearAllocator::Header*>(const_cast<char*>(static_cast<const char*>(ptr)) - 16);
}
}
static_assert(sizeof(ThreadsafeLinearAllocator::Header) == 16, "job header is 16 bytes");

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(int blockSize, int maxBlocks, const char* name, MemoryRouter* router)
    : BaseAllocator(name)
    , m_CurrentBlock(-1)
    , m_BlockCount(0)
    , m_OverflowCount(0)
    , m_BlockSize(blockSize)
    , m_MaxBlocks(maxBlocks)
    , m_Router(router)
{
    m_Blocks = static_cast<Record*>(LowLevelAllocator::Malloc(sizeof(Record) * static_cast<size_t>(maxBlocks)));
    // With no record table no block can be made, m_CurrentBlock stays at -1 and each request goes
    // to Overflow.
    if (!m_Blocks)
        m_MaxBlocks = 0;
    SwitchToFreeBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    ScopedMutexLock lock(m_Mutex);
    for (int i = 0; i < m_BlockCount; ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory);
    LowLevelAllocator::Free(m_Blocks);
}

// Makes an idle block current, or adds a new one; on false the current block is unchanged. Apart
// from the constructor, callers hold m_Mutex, so two threads cannot add the same record.
bool ThreadsafeLinearAllocator::SwitchToFreeBlock()
{
    int count = BlockCount();
    for (int i = 0; i < count; ++i)
    {
        int current = CurrentBlock();
        if (i == current || __atomic_load_n(&m_Blocks[i].live, __ATOMIC_SEQ_CST) != 0)
            continue;
        __atomic_store_n(&m_Blocks[i].used, 0, __ATOMIC_SEQ_CST);
        while (!__atomic_compare_exchange_n(&m_CurrentBlock, &current, i, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        {
        }
        return true;
    }
    if (count >= m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(static_cast<size_t>(m_BlockSize)));
    if (!memory)
        return false;
    // The record is filled before the count is raised, as Owns and UsedBytes walk the records
    // without the lock. The block becomes current last.
    m_Blocks[count] = Record{memory, 0, 0};
    __atomic_add_fetch(&m_BlockCount, 1, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_CurrentBlock, count, __ATOMIC_SEQ_CST);
    return true;
}

void* ThreadsafeLinearAllocator::Overflow(size_t need, size_t size, int align)
{
    // Raised before the request and taken back on failure, since Owns consults the overflow
    // allocator only while the count is above 0.
    __atomic_add_fetch(&m_OverflowCount, 1, __ATOMIC_SEQ_CST);
    char* raw = m_Router ? static_cast<char*>(m_Router->Allocate(need, 16, kMemTempOverflow, 0, "", 133)) : nullptr;
    if (!raw)
    {
        __atomic_sub_fetch(&m_OverflowCount, 1, __ATOMIC_SEQ_CST);
        return nullptr;
    }
    char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + align + 15) & ~(uintptr_t(align) - 1));
    *JobHeaderOf(user) = Header{size, static_cast<uint32_t>((user - raw) * 512) | 1u, kLiveMagic};
    return user;
}

// Claims space by adding to the block's used count, with no lock while the block has room. The 15
// + align extra bytes hold header and padding: the rounding below puts the user pointer 16 to
// align + 15 bytes after raw.
void* ThreadsafeLinearAllocator::Allocate(size_t size, int align)
{
    size_t need = size + static_cast<size_t>(align) + 15;
    if (need >= static_cast<size_t>(m_BlockSize))
        return Overflow(need, size, align);
    // Fits, because need is below m_BlockSize, which is an int.
    int32_t need32 = static_cast<int32_t>(need);
    for (;;)
    {
        int c = CurrentBlock();
        if (c == -1)
            return Overflow(need, size, align);
        Record& record = m_Blocks[c];
        // Counted live before claiming space, so a thread looking for an idle block sees this one
        // as busy.
        __atomic_add_fetch(&record.live, 1, __ATOMIC_SEQ_CST);
        int32_t used = __atomic_add_fetch(&record.used, need32, __ATOMIC_SEQ_CST);
        if (used <= m_BlockSize)
        {
            // The add returned the end of this claim, so its start is need32 earlier; no other
            // claim overlaps it.
            char* raw = record.memory + used - need32;
            char* user = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(raw) + align + 15) & ~(uintptr_t(align) - 1));
            *JobHeaderOf(user) = Header{size, static_cast<uint32_t>((user - raw) * 512) | ((c & 255) << 1), kLiveMagic};
            return user;
        }
        // The failed claim stays in used, so the block refuses later requests too until it is
        // reset: at 900 of 1000, a need of 200 leaves 1100, and even 50 is then refused.
        __atomic_sub_fetch(&record.live, 1, __ATOMIC_SEQ_CST);
        ScopedMutexLock lock(m_Mutex);
        // Another thread may have switched blocks while this one waited for the lock; then just
        // try again with the new block.
        if (CurrentBlock() == c && !SwitchToFreeBlock())
        {
            int expected = c;
            if (__atomic_compare_exchange_n(&m_CurrentBlock, &expected, -1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
                return Overflow(need, size, align);
        }
    }
}

// Unpacks placement: bit 0 marks overflow, bits 1 to 8 hold the block index, the rest the distance
// back to raw. Distance 16 in block 3 is 16 * 512 + 6 = 8198, and 8198 >> 9 is 16 again. Eight
// index bits allow at most 256 blocks.
void ThreadsafeLinearAllocator::Deallocate(void* ptr)
{
    if (!ptr)
        return;
    Header* header = JobHeaderOf(ptr);
    header->magic = kFreedMagic;
    uint32_t placement = header->placement;
    if (placement & 1)
    {
        if (m_Router)
            m_Router->Deallocate(static_cast<char*>(ptr) - (placement >> 9), kMemTempOverflow);
        __atomic_sub_fetch(&m_OverflowCount, 1, __ATOMIC_SEQ_CST);
        return;
    }
    int index = static_cast<int>((placement >> 1) & 255);
    // A block is rewound here only if allocation had run out of blocks (-1); otherwise
    // SwitchToFreeBlock finds the idle block when it needs one. The test is repeated under the
    // lock, as another thread may have restored a block meanwhile.
    if (__atomic_sub_fetch(&m_Blocks[index].live, 1, __ATOMIC_SEQ_CST) == 0 && CurrentBlock() == -1)
    {
        ScopedMutexLock lock(m_Mutex);
        if (CurrentBlock() == -1)
        {
            __atomic_store_n(&m_Blocks[index].used, 0, __ATOMIC_SEQ_CST);
            __atomic_store_n(&m_CurrentBlock, index, __ATOMIC_SEQ_CST);
        }
    }
}

// Makes no ownership check and reads the header straight away, so the pointer must be null or come
// from this allocator.
bool ThreadsafeLinearAllocator::DeallocateIfOwned(void* ptr)
{
    Deallocate(ptr);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* ptr, size_t size, int align)
{
    if (!ptr)
        return Allocate(size, align);
    size_t stored = static_cast<size_t>(JobHeaderOf(ptr)->size);
    // A shrink keeps the pointer and the stored size: 100 bytes cut to 40 still report 100, and
    // can go back to 100 in place.
    if (stored >= size && (reinterpret_cast<uintptr_t>(ptr) & (static_cast<uintptr_t>(align) - 1)) == 0)
        return ptr;
    void* moved = Allocate(size, align);
    if (!moved)
        return nullptr;
    memcpy(moved, ptr, size < stored ? size : stored);
    Deallocate(ptr);
    return moved;
}

bool ThreadsafeLinearAllocator::Owns(const void* ptr)
{
    const char* p = static_cast<const char*>(ptr);
    int count = BlockCount();
    for (int i = 0; i < count; ++i)
    {
        // Tests the address range only, so a freed pointer inside a block also counts as owned.
        if (p >= m_Blocks[i].memory && p < m_Blocks[i].memory + m_BlockSize)
            return true;
    }
    if (OverflowCount() > 0 && m_Router)
    {
        BaseAllocator* overflow = m_Router->AllocatorForLabel(kMemTempOverflow);
        return overflow && overflow->Owns(ptr);
    }
    return false;
}

size_t ThreadsafeLinearAllocator::BlockSize(const void* ptr)
{
    return static_cast<size_t>(JobHeaderOf(ptr)->size);
}

// A block counts in full, headers and padding included, while even one allocation in it is live.
// Overflow blocks are not in this sum, nor in TotalBytes.
size_t ThreadsafeLinearAllocator::UsedBytes() const
{
    size_t sum = 0;
    int count = BlockCount();
    for (int i = 0; i < count; ++i)
    {
        if (__atomic_load_n(&m_Blocks[i].live, __ATOMIC_SEQ_CST) > 0)
            sum += static_cast<size_t>(__atomic_load_n(&m_Blocks[i].used, __ATOMIC_SEQ_CST));
    }
    return sum;
}

size_t ThreadsafeLinearAllocator::TotalBytes() const
{
    return static_cast<size_t>(m_BlockSize) * static_cast<size_t>(BlockCount());
}
