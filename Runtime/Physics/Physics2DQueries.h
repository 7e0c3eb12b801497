#pragma once
// Queries of the 2D world: the colliders containing a point (sorted by depth, smallest first), the
// colliders a segment crosses (sorted by fraction, each collider once), and the 2D colliders a 3D
// ray meets (in the order the ray passes their depths). Every query filters by layer mask (bit
// layer mod 32), by a depth range (the z of the collider's world position; infinite ends become the
// largest floats, swapped ends are put in order) and by the settings' trigger rule.
//
// Threads: main thread. Failures: no world, an empty mask or an empty depth range find nothing.

#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Ray.h"
#include "Runtime/Startup/ModuleInterfaces.h"

class Collider2D;

Collider2D* Physics2DOverlapPoint(const Vector2f& point, int layerMask, float minDepth, float maxDepth);
int Physics2DOverlapPointAll(const Vector2f& point, int layerMask, dynamic_array<Collider2D*>& out, float minDepth,
                             float maxDepth);
// Flags bit 0: also the colliders that contain the start point (hits of fraction 0).
int Physics2DRaycast(const Vector2f& from, const Vector2f& to, int layerMask, int flags,
                     dynamic_array<RaycastHit2D>& hits, float minDepth, float maxDepth);
int Physics2DGetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, int layerMask,
                                   dynamic_array<RaycastHit2D>& hits, float distance);
int Physics2DGetRayIntersection(const Vector3f& origin, const Vector3f& direction, int layerMask, RaycastHit2D* hits,
                                int capacity, float distance);
