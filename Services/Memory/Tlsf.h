#pragma once
// Private: two-level segregated fit, a constant-time allocator over one pool whose control
// structure lies at the pool's start. 8-byte alignment, 32 second-level lists per
// first-level class, first-level shift 8, 25 first-level classes, 24-byte minimum block,
// 8-byte block header.

#include <cstddef>

typedef void* TlsfControl;

const size_t kTlsfControlSize = 6536;
const size_t kTlsfMinimumPoolSize = 6576;

// Null (after printing the reason) when the memory is too small for control and one block.
TlsfControl TlsfCreateWithPool(void* memory, size_t bytes);
void TlsfDestroy(TlsfControl control);
void* TlsfPool(TlsfControl control);

void* TlsfMalloc(TlsfControl control, size_t size);
void* TlsfMemalign(TlsfControl control, size_t align, size_t size);
// Resizes in place only when ptr already satisfies the alignment; otherwise moves.
void* TlsfRealloc(TlsfControl control, void* ptr, size_t size, size_t align);
void TlsfFree(TlsfControl control, void* ptr);
size_t TlsfBlockSize(const void* ptr);

// Number of inconsistencies found in the free lists and the pool's physical blocks.
int TlsfCheck(TlsfControl control);
typedef void (*TlsfWalker)(void* ptr, size_t size, int used, void* user);
// A null walker prints every block.
void TlsfWalkPool(void* pool, TlsfWalker walker, void* user);
