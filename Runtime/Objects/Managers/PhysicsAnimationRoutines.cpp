/*
 * Turns triangle strips into lists, merges equal mesh vertices, and keeps links whose two ends
 * know each other's position. Strip triangles are counted first so that the caller can size the
 * output. Welding checks its input, compacts the vertices in place through a hash table and
 * rewrites the indices last. The link functions share one rule: whatever moves an entry must also
 * correct the position its partner recorded.
 */
#include "Runtime/Objects/Managers/PhysicsAnimationRoutines.h"

#include "Services/Logging/Logging.h"

#include <cmath>
#include <cstring>

// --- Triangle strips -------------------------------------------------------------------------

namespace
{
// A triangle that repeats an index has no area and is dropped. The caller keeps k + 2 inside the
// strip.
bool IsStripTriangle(const uint16_t* indices, int k)
{
    const uint16_t a = indices[k], b = indices[k + 1], c = indices[k + 2];
    return a != b && b != c && a != c;
}
} // namespace

int CountStripTriangles(const uint16_t* indices, int count)
{
    int triangles = 0;
    for (int k = 0; k + 2 < count; ++k)
        triangles += IsStripTriangle(indices, k) ? 1 : 0;
    return triangles;
}

// The flip follows the position k, not the number of triangles written, so dropped ones still
// count towards the winding. The strip 0 1 2 3 gives 0 1 2 and then 2 1 3.
void StripToTriangleList(const uint16_t* indices, int count, uint16_t* out)
{
    for (int k = 0; k + 2 < count; ++k)
    {
        if (!IsStripTriangle(indices, k))
            continue;
        // Every second triangle of a strip winds the other way.
        const bool odd = (k & 1) != 0;
        *out++ = indices[odd ? k + 1 : k];
        *out++ = indices[odd ? k : k + 1];
        *out++ = indices[k + 2];
    }
}

// --- Vertex welding ------------------------------------------------------------------------

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

bool SamePosition(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

bool SameAttribute(const WeldAttribute& a, const WeldAttribute& b)
{
    return std::fabs(a.compared - b.compared) <= 1e-6f && std::memcmp(a.exact, b.exact, sizeof(a.exact)) == 0;
}
} // namespace

// The checks come before the first write, so refused input leaves remap untouched too; when no
// vertices are equal, remap holds the identity. Positions A B A C give remap 0 1 0 2 and three
// vertices.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldAttribute>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<int>& remap)
{
    const size_t n = positions.size();
    const bool withAttributes = !attributes.empty();
    if (n > 65536)
    {
        OLVEX_ERROR("WeldVertices: %zu vertices do not fit 16-bit indices\n", n);
        return false;
    }
    if (withAttributes && attributes.size() != n)
    {
        OLVEX_ERROR("WeldVertices: %zu attributes for %zu vertices\n", attributes.size(), n);
        return false;
    }
    for (uint16_t index : indices)
    {
        if (index >= n)
        {
            OLVEX_ERROR("WeldVertices: index %u past %zu vertices\n", unsigned(index), n);
            return false;
        }
    }

    // A power of two, so that m - 1 works as a bucket mask: 5 vertices give 8 buckets. heads and
    // next chain the unique vertices of a bucket by their new index, with -1 as the end.
    size_t m = 1;
    while (m < n)
        m <<= 1;
    dynamic_array<int> heads(m, -1);
    dynamic_array<int> next(n, -1);
    remap.resize_initialized(n, 0);
    size_t unique = 0;

    for (size_t j = 0; j < n; ++j)
    {
        const Vector3f p = positions[j];
        const uint32_t h = (FloatBits(p.x) + 11u * FloatBits(p.y) - 17u * FloatBits(p.z)) & 0x7FFFFFFFu;
        // Folds high bits into the low ones the mask keeps, since round float values differ mostly
        // in their upper bits.
        const size_t bucket = (m - 1) & ((h >> 12) ^ h ^ (h >> 22));
        int match = -1;
        for (int g = heads[bucket]; g != -1; g = next[static_cast<size_t>(g)])
        {
            if (SamePosition(positions[static_cast<size_t>(g)], p) &&
                (!withAttributes || SameAttribute(attributes[j], attributes[static_cast<size_t>(g)])))
            {
                match = g;
                break;
            }
        }
        if (match != -1)
        {
            remap[j] = match;
            continue;
        }
        remap[j] = static_cast<int>(unique);
        // unique is at most j here, so compacting in place overwrites no vertex still to be read.
        positions[unique] = p;
        if (withAttributes)
            attributes[unique] = attributes[j];
        next[unique] = heads[bucket];
        heads[bucket] = static_cast<int>(unique);
        ++unique;
    }

    if (unique == n)
        return false;
    positions.resize_uninitialized(unique);
    if (withAttributes)
        attributes.resize_uninitialized(unique);
    for (uint16_t& index : indices)
        index = static_cast<uint16_t>(remap[index]);
    return true;
}

bool WeldVerticesNoAttributes(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                              dynamic_array<int>& remap)
{
    dynamic_array<WeldAttribute> none;
    return WeldVertices(positions, none, indices, remap);
}

// --- Mutual link lists ---------------------------------------------------------------------

namespace
{
MutualLinkEntry SingleEntry(SingleLink& single)
{
    MutualLinkEntry entry;
    entry.partner.single = &single;
    entry.partnerIndex = -1;
    return entry;
}

MutualLinkEntry ListEntry(MutualLinkList& list, int32_t index)
{
    MutualLinkEntry entry;
    entry.partner.list = &list;
    entry.partnerIndex = index;
    return entry;
}
} // namespace

// The entry stores the address of single, which must therefore stay in place while linked.
// Unlinking first keeps an old entry from still pointing at it.
void LinkOneWay(MutualLinkList& target, SingleLink& single)
{
    UnlinkOneWay(single);
    single.target = &target;
    single.index = static_cast<int32_t>(target.entries.size());
    target.entries.push_back(SingleEntry(single));
}

// Both sizes are read before either push, as each entry records where the other will land: with 2
// and 5 entries, a[2] records 5 and b[5] records 2.
void LinkBothWays(MutualLinkList& a, MutualLinkList& b)
{
    OLVEX_ASSERT(&a != &b);
    const int32_t countA = static_cast<int32_t>(a.entries.size());
    const int32_t countB = static_cast<int32_t>(b.entries.size());
    a.entries.push_back(ListEntry(b, countB));
    b.entries.push_back(ListEntry(a, countA));
}

void UnlinkOneWay(SingleLink& single)
{
    if (single.target == nullptr)
        return;
    RemoveLinkEntry(*single.target, single.index);
    single.target = nullptr;
    single.index = -1;
}

// Fills the gap with the last entry, so order is not kept: removing index 1 of 4 entries moves
// entry 3 there and tells its partner. The removed entry's own partner is left to the caller.
void RemoveLinkEntry(MutualLinkList& list, int32_t index)
{
    const int32_t last = static_cast<int32_t>(list.entries.size()) - 1;
    if (index < 0 || index > last)
    {
        OLVEX_ASSERT_MSG(false, "RemoveLinkEntry: index %d of %d entries", index, last + 1);
        return;
    }
    if (index != last)
    {
        const MutualLinkEntry moved = list.entries[static_cast<size_t>(last)];
        list.entries[static_cast<size_t>(index)] = moved;
        if (moved.partnerIndex == -1)
            moved.partner.single->index = index;
        else
            moved.partner.list->entries[static_cast<size_t>(moved.partnerIndex)].partnerIndex = index;
    }
    list.entries.pop_back();
}

// If entries 0 and 1 here link to 0 and 1 of one other list, removing its entry 0 moves its entry
// 1 down and rewrites partnerIndex here. The entries therefore stay in place until the loop ends.
void ClearLinks(MutualLinkList& list)
{
    // Read each entry afresh: removing from a partner may renumber later entries here.
    for (size_t i = 0; i < list.entries.size(); ++i)
    {
        const MutualLinkEntry entry = list.entries[i];
        if (entry.partnerIndex == -1)
        {
            entry.partner.single->target = nullptr;
            entry.partner.single->index = -1;
        }
        else
        {
            RemoveLinkEntry(*entry.partner.list, entry.partnerIndex);
        }
    }
    list.entries = dynamic_array<MutualLinkEntry>(list.entries.label());
}
