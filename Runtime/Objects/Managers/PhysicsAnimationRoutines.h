#pragma once
// Small routines other subsystems share: triangle-strip conversion and vertex welding
// for the physics collision meshes, and the mutual link lists of the animator and its
// playables.
//
// Threads: main thread (the link lists); the mesh routines are pure over their
// arguments and may run anywhere. Failures: WeldVertices reports bad input (an index
// past the vertices, attributes of the wrong count, too many vertices for 16-bit
// indices) and returns false without changing anything.

#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

// --- Triangle strips -------------------------------------------------------------------------

// Positions k in [0, count - 3] whose three indices are pairwise different.
int CountStripTriangles(const uint16_t* indices, int count);
// Writes the strip's triangles as a list, alternate ones with flipped winding; out must
// hold 3 * CountStripTriangles(indices, count) entries.
void StripToTriangleList(const uint16_t* indices, int count, uint16_t* out);

// --- Vertex welding ------------------------------------------------------------------------

// Per-vertex data welded along with the positions: the first word matches within 1e-6,
// the last four bit for bit, the three between do not take part.
struct WeldAttribute
{
    float compared;
    uint32_t ignored[3];
    uint32_t exact[4];
};
static_assert(sizeof(WeldAttribute) == 32);

// Merges equal vertices: positions (and attributes, unless empty) shrink to the unique
// ones, every index is remapped and remap[j] tells where vertex j went. False when no
// two vertices were equal (nothing changed) or the input was refused.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<WeldAttribute>& attributes,
                  dynamic_array<uint16_t>& indices, dynamic_array<int>& remap);
bool WeldVerticesNoAttributes(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                              dynamic_array<int>& remap);

// --- Mutual link lists ---------------------------------------------------------------------

// Every entry names a partner that names it back at the recorded position: a list holder's
// entry at its partnerIndex, or a single-link holder (partnerIndex -1) whose index is the
// entry's position.
struct MutualLinkList;

struct SingleLink
{
    MutualLinkList* target = nullptr;
    int32_t index = -1;
};

struct MutualLinkEntry
{
    union
    {
        MutualLinkList* list;
        SingleLink* single;
    } partner;
    int32_t partnerIndex; // -1: the partner is a single-link holder
};

struct MutualLinkList
{
    dynamic_array<MutualLinkEntry> entries;
};

void LinkOneWay(MutualLinkList& target, SingleLink& single);
void LinkBothWays(MutualLinkList& a, MutualLinkList& b);
void UnlinkOneWay(SingleLink& single);
void RemoveLinkEntry(MutualLinkList& list, int32_t index);
void ClearLinks(MutualLinkList& list);
