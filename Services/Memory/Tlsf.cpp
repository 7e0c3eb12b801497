/*
 * Carves allocations out of one caller-supplied stretch of memory, keeping free blocks in lists by
 * size class, with two levels of bitmaps that find a fitting list without a scan. Allocation
 * rounds the request, unlinks a block, splits off the surplus and marks the rest used; freeing
 * marks the block, merges it with free neighbours and lists the result. Blocks lie end to end, so
 * each size leads to the next header. A listed block must be unlinked before its size changes,
 * because the size selects the list. No lock is taken, so callers must serialise calls on one
 * control.
 */
#include "Services/Memory/Tlsf.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{
const int kAlignSizeLog2 = 3;
const size_t kAlignSize = size_t(1) << kAlignSizeLog2;
const int kSlIndexCountLog2 = 5;
const int kSlIndexCount = 1 << kSlIndexCountLog2;
const int kFlIndexMax = 32;
const int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
// Class 0 takes the sizes below 256; classes 1 to 24 each take one power of two, from 256 up to
// just below 2^32.
const int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
const size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

// Block sizes are multiples of 8, which leaves the low bits of the size word free for these flags.
const size_t kFreeBit = 1;
const size_t kPrevFreeBit = 2;

// The previous-block link is only valid while that block is free; it lies in the last
// word of the previous block's data. The size word is the header a used block carries.
struct Block
{
    Block* prevPhys;
    size_t size;
    Block* nextFree;
    Block* prevFree;
};

// Only the size word costs space, since prevPhys overlaps the previous block's data.
const size_t kBlockHeaderOverhead = sizeof(size_t);
// User data starts at byte 16, on top of nextFree and prevFree, so those links hold only while the
// block is free.
const size_t kBlockStartOffset = offsetof(Block, size) + sizeof(size_t);
// A free block must have room for its two list links and for the next block's prevPhys: 16 + 8 =
// 24 bytes.
const size_t kBlockSizeMin = sizeof(Block) - sizeof(Block*);
const size_t kBlockSizeMax = size_t(1) << kFlIndexMax;
// One size word for the first block and one for the zero-size sentinel that ends the pool.
const size_t kPoolOverhead = 2 * kBlockHeaderOverhead;

struct Control
{
    // Stands in for null at both ends of every free list, so linking and unlinking can write
    // through a neighbour without testing it.
    Block blockNull;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    Block* blocks[kFlIndexCount][kSlIndexCount];
};
static_assert(sizeof(Control) == kTlsfControlSize, "control structure size");
static_assert(kTlsfControlSize + kPoolOverhead + kBlockSizeMin == kTlsfMinimumPoolSize, "minimum pool size");
static_assert(kBlockSizeMin == 24, "minimum block");

// Index of the highest set bit, so 1000 gives 9. Zero is handled apart because the builtin is
// undefined for it.
int Fls(size_t word)
{
    return word ? 63 - __builtin_clzll(word) : -1;
}
int Ffs(uint32_t word)
{
    return word ? __builtin_ctz(word) : -1;
}

size_t BlockSize(const Block* block) { return block->size & ~(kFreeBit | kPrevFreeBit); }
// Keeps both flags, so the word must already hold valid ones; callers zero it first on fresh
// memory.
void SetBlockSize(Block* block, size_t size) { block->size = size | (block->size & (kFreeBit | kPrevFreeBit)); }
bool IsLast(const Block* block) { return BlockSize(block) == 0; }
bool IsFree(const Block* block) { return block->size & kFreeBit; }
void SetFree(Block* block) { block->size |= kFreeBit; }
void SetUsed(Block* block) { block->size &= ~kFreeBit; }
bool IsPrevFree(const Block* block) { return block->size & kPrevFreeBit; }
void SetPrevFree(Block* block) { block->size |= kPrevFreeBit; }
void SetPrevUsed(Block* block) { block->size &= ~kPrevFreeBit; }

Block* FromPtr(const void* ptr)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) - kBlockStartOffset);
}
void* ToPtr(const Block* block)
{
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + kBlockStartOffset;
}
Block* OffsetToBlock(const void* ptr, ptrdiff_t offset)
{
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
Block* Next(const Block* block)
{
    // The next Block starts one word before this block's data ends, because its prevPhys is that
    // last word.
    return OffsetToBlock(ToPtr(block), static_cast<ptrdiff_t>(BlockSize(block) - kBlockHeaderOverhead));
}
Block* LinkNext(Block* block)
{
    Block* next = Next(block);
    next->prevPhys = block;
    return next;
}
// Also records the state in the next block, which is how a later free of that neighbour finds this
// one. The size must be final by now, as it locates the neighbour.
void MarkAsFree(Block* block)
{
    Block* next = LinkNext(block);
    SetPrevFree(next);
    SetFree(block);
}
void MarkAsUsed(Block* block)
{
    Block* next = Next(block);
    SetPrevUsed(next);
    SetUsed(block);
}

// The mask arithmetic here and in the two helpers below needs align to be a power of two.
size_t RoundUp(size_t x, size_t align) { return (x + (align - 1)) & ~(align - 1); }
size_t AlignDown(size_t x, size_t align) { return x - (x & (align - 1)); }
char* AlignPtr(const void* ptr, size_t align)
{
    uintptr_t p = reinterpret_cast<uintptr_t>(ptr);
    return reinterpret_cast<char*>((p + (align - 1)) & ~(uintptr_t(align) - 1));
}

// Returns 0 for a request that cannot be served, which LocateFree turns into null. With align 8, a
// size of 1 becomes 24 and 25 becomes 32.
size_t AdjustRequestSize(size_t size, size_t align)
{
    if (size == 0 || size >= kBlockSizeMax)
        return 0;
    size_t aligned = RoundUp(size, align);
    return aligned < kBlockSizeMin ? kBlockSizeMin : aligned;
}

void MappingInsert(size_t size, int* fli, int* sli)
{
    int fl, sl;
    if (size < kSmallBlockSize)
    {
        fl = 0;
        // Lists are 8 bytes apart here, so a 24-byte block goes to list 3.
        sl = static_cast<int>(size) / static_cast<int>(kSmallBlockSize / kSlIndexCount);
    }
    else
    {
        fl = Fls(size);
        // The five bits below the highest one pick the list; the exclusive-or drops the highest.
        // For 1000, fl is 9 and 1000 >> 4 is 62, giving list 30 of class 2.
        sl = static_cast<int>(size >> (fl - kSlIndexCountLog2)) ^ (1 << kSlIndexCountLog2);
        fl -= (kFlIndexShift - 1);
    }
    *fli = fl;
    *sli = sl;
}

// Rounds up to the next list boundary so that any block in the list found is large enough. 1000
// becomes 1015 and maps to list 31, which starts at 1008; list 30 starts at 992 and could hold a
// block that is too small.
void MappingSearch(size_t size, int* fli, int* sli)
{
    if (size >= kSmallBlockSize)
        size += (size_t(1) << (Fls(size) - kSlIndexCountLog2)) - 1;
    MappingInsert(size, fli, sli);
}

Block* SearchSuitableBlock(Control* control, int* fli, int* sli)
{
    int fl = *fli;
    int sl = *sli;
    // Looks first for a list at least as large within the same class.
    uint32_t slMap = control->slBitmap[fl] & (~0u << sl);
    if (!slMap)
    {
        uint32_t flMap = fl + 1 < 32 ? control->flBitmap & (~0u << (fl + 1)) : 0;
        if (!flMap)
            return nullptr;
        // Any block of a higher class fits, so the lowest non-empty one is taken to waste the
        // least. Its second-level bitmap cannot be zero, because RemoveFreeBlock clears the
        // first-level bit along with the last list bit.
        fl = Ffs(flMap);
        *fli = fl;
        slMap = control->slBitmap[fl];
    }
    sl = Ffs(slMap);
    *sli = sl;
    return control->blocks[fl][sl];
}

void RemoveFreeBlock(Control* control, Block* block, int fl, int sl)
{
    Block* prev = block->prevFree;
    Block* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (control->blocks[fl][sl] == block)
    {
        control->blocks[fl][sl] = next;
        if (next == &control->blockNull)
        {
            // The bitmaps must follow the list heads exactly, or a search would return blockNull
            // from an empty list.
            control->slBitmap[fl] &= ~(1u << sl);
            if (!control->slBitmap[fl])
                control->flBitmap &= ~(1u << fl);
        }
    }
}

void InsertFreeBlock(Control* control, Block* block, int fl, int sl)
{
    Block* current = control->blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &control->blockNull;
    current->prevFree = block;
    control->blocks[fl][sl] = block;
    control->flBitmap |= (1u << fl);
    control->slBitmap[fl] |= (1u << sl);
}

void BlockRemove(Control* control, Block* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    RemoveFreeBlock(control, block, fl, sl);
}

void BlockInsert(Control* control, Block* block)
{
    int fl, sl;
    MappingInsert(BlockSize(block), &fl, &sl);
    InsertFreeBlock(control, block, fl, sl);
}

bool CanSplit(const Block* block, size_t size)
{
    // The remainder needs its own size word and the minimum data: 8 + 24 = 32 bytes, which equals
    // sizeof(Block).
    return BlockSize(block) >= sizeof(Block) + size;
}

// Cuts the block at size and returns the rest, marked free but not yet in a list. The rest's
// previous-free flag starts cleared, so callers set it to match the front part.
Block* Split(Block* block, size_t size)
{
    Block* remaining = OffsetToBlock(ToPtr(block), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
    size_t remainSize = BlockSize(block) - (size + kBlockHeaderOverhead);
    // This word was user data or an old link until now, and SetBlockSize would keep its low bits
    // as flags.
    remaining->size = 0;
    SetBlockSize(remaining, remainSize);
    SetBlockSize(block, size);
    MarkAsFree(remaining);
    return remaining;
}

Block* Absorb(Block* prev, Block* block)
{
    SetBlockSize(prev, BlockSize(prev) + BlockSize(block) + kBlockHeaderOverhead);
    LinkNext(prev);
    return prev;
}

Block* MergePrev(Control* control, Block* block)
{
    if (IsPrevFree(block))
    {
        Block* prev = block->prevPhys;
        // Unlinked before Absorb, since the list is worked out from the size that Absorb changes.
        BlockRemove(control, prev);
        block = Absorb(prev, block);
    }
    return block;
}

Block* MergeNext(Control* control, Block* block)
{
    Block* next = Next(block);
    // The sentinel is marked used, so merging stops at the pool's end.
    if (IsFree(next))
    {
        BlockRemove(control, next);
        block = Absorb(block, next);
    }
    return block;
}

// The front part is still free here, so the remainder is told so; MarkAsUsed in PrepareUsed
// corrects that afterwards. No merge is needed, because a free block's next neighbour is never
// free.
void TrimFree(Control* control, Block* block, size_t size)
{
    if (CanSplit(block, size))
    {
        Block* remaining = Split(block, size);
        LinkNext(block);
        SetPrevFree(remaining);
        BlockInsert(control, remaining);
    }
}

void TrimUsed(Control* control, Block* block, size_t size)
{
    if (CanSplit(block, size))
    {
        Block* remaining = Split(block, size);
        SetPrevUsed(remaining);
        // The block was in use, so a free block may follow it directly and must be joined to the
        // remainder.
        remaining = MergeNext(control, remaining);
        BlockInsert(control, remaining);
    }
}

Block* TrimFreeLeading(Control* control, Block* block, size_t size)
{
    Block* remaining = block;
    if (CanSplit(block, size))
    {
        // The second part's size word takes 8 bytes of the gap, so its data starts exactly size
        // bytes after the old data. A gap of 32 leaves a 24-byte free block in front.
        remaining = Split(block, size - kBlockHeaderOverhead);
        SetPrevFree(remaining);
        LinkNext(block);
        BlockInsert(control, block);
    }
    return remaining;
}

Block* LocateFree(Control* control, size_t size)
{
    if (size == 0)
        return nullptr;
    int fl = 0, sl = 0;
    MappingSearch(size, &fl, &sl);
    // Rounding up can push a size just below 2^32 into class 25, past the end of the tables.
    if (fl >= kFlIndexCount)
        return nullptr;
    Block* block = SearchSuitableBlock(control, &fl, &sl);
    if (block == nullptr || block == &control->blockNull)
        return nullptr;
    RemoveFreeBlock(control, block, fl, sl);
    return block;
}

void* PrepareUsed(Control* control, Block* block, size_t size)
{
    if (block == nullptr)
        return nullptr;
    TrimFree(control, block, size);
    MarkAsUsed(block);
    return ToPtr(block);
}

void PrintBlock(void* ptr, size_t size, int used, void*)
{
    printf("\t%p %s size: %x (%p)\n", ptr, used ? "used" : "free", static_cast<unsigned>(size),
           static_cast<void*>(FromPtr(ptr)));
}
}

TlsfControl TlsfCreateWithPool(void* memory, size_t bytes)
{
    if (bytes < kTlsfMinimumPoolSize)
    {
        printf("tlsf_create: Pool size must be at least %d bytes.\n", static_cast<int>(kTlsfMinimumPoolSize));
        return nullptr;
    }
    Control* control = static_cast<Control*>(memory);
    control->blockNull.nextFree = &control->blockNull;
    control->blockNull.prevFree = &control->blockNull;
    control->flBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        control->slBitmap[i] = 0;
        for (int j = 0; j < kSlIndexCount; ++j)
            control->blocks[i][j] = &control->blockNull;
    }

    char* pool = static_cast<char*>(memory) + sizeof(Control);
    // At the minimum of 6576 bytes, 6576 - 6536 - 16 leaves one block of 24.
    size_t poolBytes = AlignDown(bytes - sizeof(Control) - kPoolOverhead, kAlignSize);
    if (poolBytes > kBlockSizeMax)
        poolBytes = kBlockSizeMax;
    // The first block's previous-block link would lie before the pool; it is never read.
    Block* block = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    block->size = 0;
    SetBlockSize(block, poolBytes);
    SetFree(block);
    SetPrevUsed(block);
    BlockInsert(control, block);

    Block* sentinel = LinkNext(block);
    // Size 0 ends physical walks, and the used state keeps the last block from merging past the
    // pool.
    sentinel->size = 0;
    SetUsed(sentinel);
    SetPrevFree(sentinel);
    return control;
}

// Nothing to release: control and pool both lie in the caller's memory.
void TlsfDestroy(TlsfControl)
{
}

void* TlsfPool(TlsfControl control)
{
    return static_cast<char*>(control) + sizeof(Control);
}

void* TlsfMalloc(TlsfControl tlsf, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    size_t adjusted = AdjustRequestSize(size, kAlignSize);
    return PrepareUsed(control, LocateFree(control, adjusted), adjusted);
}

void* TlsfMemalign(TlsfControl tlsf, size_t align, size_t size)
{
    Control* control = static_cast<Control*>(tlsf);
    size_t adjusted = AdjustRequestSize(size, kAlignSize);
    const size_t gapMinimum = sizeof(Block);
    // Asks for enough to move the start to an aligned address and still leave a valid free block
    // before it. For size 100 and align 64, 104 + 64 + 32 = 200 rounds up to 256.
    size_t sizeWithGap = AdjustRequestSize(adjusted + align + gapMinimum, align);
    size_t alignedSize = (adjusted && align > kAlignSize) ? sizeWithGap : adjusted;

    Block* block = LocateFree(control, alignedSize);
    if (block)
    {
        void* ptr = ToPtr(block);
        char* aligned = AlignPtr(ptr, align);
        size_t gap = static_cast<size_t>(aligned - static_cast<char*>(ptr));
        // A leading gap must be able to hold a free block of its own.
        if (gap && gap < gapMinimum)
        {
            size_t gapRemain = gapMinimum - gap;
            // Moves on by at least one alignment step, or further if the gap would still be under
            // 32 bytes.
            size_t offset = gapRemain > align ? gapRemain : align;
            aligned = AlignPtr(aligned + offset, align);
            gap = static_cast<size_t>(aligned - static_cast<char*>(ptr));
        }
        if (gap)
            block = TrimFreeLeading(control, block, gap);
    }
    return PrepareUsed(control, block, adjusted);
}

void TlsfFree(TlsfControl tlsf, void* ptr)
{
    if (ptr == nullptr)
        return;
    Control* control = static_cast<Control*>(tlsf);
    Block* block = FromPtr(ptr);
    // Marked before merging, so that the following block already carries the previous-free flag
    // whichever merges take place.
    MarkAsFree(block);
    block = MergePrev(control, block);
    block = MergeNext(control, block);
    BlockInsert(control, block);
}

void* TlsfRealloc(TlsfControl tlsf, void* ptr, size_t size, size_t align)
{
    Control* control = static_cast<Control*>(tlsf);
    if (ptr && size == 0)
    {
        TlsfFree(tlsf, ptr);
        return nullptr;
    }
    if (ptr == nullptr)
        return TlsfMemalign(tlsf, align, size);

    Block* block = FromPtr(ptr);
    Block* next = Next(block);
    size_t current = BlockSize(block);
    // Absorbing the neighbour also gains its size word.
    size_t combined = current + BlockSize(next) + kBlockHeaderOverhead;
    size_t adjusted = AdjustRequestSize(size, kAlignSize);
    bool aligned = (reinterpret_cast<uintptr_t>(ptr) & (align - 1)) == 0;

    // Moving is the last resort: wrong alignment, an unservable size, or a next block that is in
    // use or too small.
    if (!aligned || adjusted == 0 || (adjusted > current && (!IsFree(next) || adjusted > combined)))
    {
        void* moved = TlsfMemalign(tlsf, align, size);
        // When no block is found, the old allocation stays valid and still belongs to the caller.
        if (moved)
        {
            memcpy(moved, ptr, current < size ? current : size);
            TlsfFree(tlsf, ptr);
        }
        return moved;
    }
    if (adjusted > current)
    {
        MergeNext(control, block);
        // The block after the absorbed neighbour still says its predecessor is free; this clears
        // it.
        MarkAsUsed(block);
    }
    TrimUsed(control, block, adjusted);
    return ptr;
}

size_t TlsfBlockSize(const void* ptr)
{
    return ptr ? BlockSize(FromPtr(ptr)) : 0;
}

void TlsfWalkPool(void* pool, TlsfWalker walker, void* user)
{
    if (walker == nullptr)
        walker = &PrintBlock;
    Block* block = OffsetToBlock(pool, -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    while (block && !IsLast(block))
    {
        walker(ToPtr(block), BlockSize(block), !IsFree(block), user);
        // The size is read again after the callback, so a walker must not free or resize the block
        // it is given.
        block = Next(block);
    }
}

int TlsfCheck(TlsfControl tlsf)
{
    Control* control = static_cast<Control*>(tlsf);
    int problems = 0;
    for (int i = 0; i < kFlIndexCount; ++i)
    {
        for (int j = 0; j < kSlIndexCount; ++j)
        {
            bool flBit = control->flBitmap & (1u << i);
            bool slBit = control->slBitmap[i] & (1u << j);
            Block* block = control->blocks[i][j];
            if (!flBit && control->slBitmap[i])
                ++problems;
            if (!slBit && block != &control->blockNull)
                ++problems;
            if (slBit && block == &control->blockNull)
                ++problems;
            for (; block != &control->blockNull; block = block->nextFree)
            {
                int fl, sl;
                // A listed block must be free between two used neighbours, and the next block must
                // know it.
                if (!IsFree(block) || IsPrevFree(block) || IsFree(Next(block)) || !IsPrevFree(Next(block)) ||
                    BlockSize(block) < kBlockSizeMin)
                    ++problems;
                MappingInsert(BlockSize(block), &fl, &sl);
                if (fl != i || sl != j)
                    ++problems;
            }
        }
    }
    // Physical order: each block's previous-free flag matches its neighbour.
    Block* block = OffsetToBlock(TlsfPool(tlsf), -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    bool previousFree = false;
    while (!IsLast(block))
    {
        if (IsPrevFree(block) != previousFree)
            ++problems;
        if (previousFree && IsFree(block))
            ++problems;  // two free neighbours should have merged
        previousFree = IsFree(block);
        block = Next(block);
    }
    // The loop stops at the sentinel, whose flag must still agree with the last real block.
    if (IsPrevFree(block) != previousFree)
        ++problems;
    return problems;
}
