#pragma once
// Lists of script objects that members leave in bulk (a panel's widgets, a rect's children): each
// member keeps a hint of its slot, so finding it needs no walk while the list has not shifted, and
// leaving nulls the slot instead of closing the list up, so N members leaving cost N steps, not
// N x N. The owner closes the holes in one pass (`CloseHoles`) before it next walks the list in
// order, and a member leaving the last slot takes the holes before it along, so a list emptied
// from either end is empty at once. The members keep their order throughout.
// Threads: main thread only, like every script of the kit.

#include "Game/UIToolkit/Core/FastList.h"

#include <cstdint>

namespace listslots
{
// The member's slot, or -1 when it is not listed. A stale hint (the list shifted since: an insert,
// a sort, holes closed) numbers every member once.
template <class T>
int32_t SlotOf(FastList<rt::Ref<T>>& list, T* member, int32_t T::*hint)
{
    auto holds = [&](int32_t at) { return at >= 0 && at < list.count && (*list.buffer)[at].get() == member; };
    if (holds(member->*hint))
        return member->*hint;
    for (int32_t i = 0; i < list.count; ++i)
        if (T* m = (*list.buffer)[i].get())
            m->*hint = i;
    return holds(member->*hint) ? member->*hint : -1;
}

// Empties slot `at` of a list that may already hold holes (`holes`); answers whether it may now.
template <class T>
bool Vacate(FastList<rt::Ref<T>>& list, int32_t at, bool holes)
{
    (*list.buffer)[at] = nullptr;
    if (at != list.count - 1)
        return true;
    do
        list.Pop();
    while (holes && list.count > 0 && !(*list.buffer)[list.count - 1]);
    return holes && list.count > 0;
}

// Closes the holes up in one pass; the vacated slots at the end are left null.
template <class T>
void CloseHoles(FastList<rt::Ref<T>>& list)
{
    if (!list.buffer)
        return;
    rt::Ref<T>* items = list.buffer->Items();
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
    {
        if (!items[i])
            continue;
        if (kept != i)
        {
            items[kept] = items[i];
            items[i] = nullptr;
        }
        ++kept;
    }
    list.count = kept;
}
} // namespace listslots
