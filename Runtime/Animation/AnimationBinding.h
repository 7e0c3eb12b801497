#pragma once
// Legacy curve binding: the keys that name one curve target (path, class id, attribute, script),
// their hash and the flat map that numbers the distinct keys of a component's clips, how an
// attribute of an object becomes a bound target, and how a blended float is written into one.
//
// Threads: main thread only, inside a component's sampling pass. Failures: a target that cannot
// be bound answers binding type 0; nothing is reported.

#include "Runtime/Animation/Animation.h"
#include "Runtime/Serialize/TypeTree.h"

#include <cstdint>

// One distinct curve target; path and attribute point into the clip's own strings.
struct AnimationBindingKey
{
    const char* path;
    int32_t classID;
    const char* attribute;
    const Object* script;
    int32_t hash;
};

// ELF hash of the path, XOR 4, XOR ELF hash of the attribute (bytes taken as signed); 0 and 1
// become 2, which the map keeps for its empty and deleted buckets.
int32_t AnimationBindingKeyHash(const char* path, const char* attribute);

// Open-addressing map from key to bound-target index, triangular probing, power-of-two buckets.
struct AnimationBindingKeyMap
{
    struct Bucket
    {
        AnimationBindingKey key;
        int32_t index;
    };

    explicit AnimationBindingKeyMap(int expectedKeys);
    ~AnimationBindingKeyMap();
    AnimationBindingKeyMap(const AnimationBindingKeyMap&) = delete;
    AnimationBindingKeyMap& operator=(const AnimationBindingKeyMap&) = delete;

    // The key's index, inserting it with the next index when new.
    int32_t Insert(const AnimationBindingKey& key);
    // -1 when absent.
    int32_t Find(const AnimationBindingKey& key) const;
    int32_t Count() const { return m_Count; }
    int32_t BucketCount() const { return m_BucketCount; }
    const Bucket& BucketAt(int i) const { return m_Buckets[i]; }
    static bool IsLive(const Bucket& bucket) { return bucket.key.hash > 1; }

private:
    void Rehash(int bucketCount);
    Bucket* m_Buckets = nullptr;
    int32_t m_BucketCount = 0;
    int32_t m_Count = 0;
};

// The target address and binding type of an attribute of an object; type 0 when not bindable.
struct ResolvedBinding
{
    void* target = nullptr;
    int32_t type = kBindNone;
};
ResolvedBinding ResolveAnimationTarget(Object& object, int classID, const char* attribute);

// Writes one blended float (types 5, 6, 8, 11-13); false when nothing was written.
bool WriteAnimatedValue(const BoundTarget& bound, float value);

// The cached type trees of the classes bound through their fields (script components excepted).
void ClearGeneratedTypeTreeCache();
