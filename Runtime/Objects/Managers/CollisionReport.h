#pragma once
// The physics contact report and its conversion into the field values of the script-side
// "Collision" record, seen from one of the two parties.
//
// The scripting bridge creates the "Collision" object and its "ContactPoint" array from
// ScriptCollisionFields, in field order, and makes the script objects of the two
// selected engine objects on demand. Threads: main thread (the physics callbacks).
// Failures: none; an empty contact list gives an empty array.

#include "Runtime/Objects/ClassRegistry.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Math/Vector.h"

#include <cstdint>

struct ContactNode
{
    InstanceID firstCollider;
    InstanceID secondCollider;
    Vector3f point;
    Vector3f normal;
};

// One object of each party, first party first.
struct ContactPair
{
    InstanceID first;
    InstanceID second;
};

struct ContactReport
{
    bool reportFirstParty;
    ContactPair pair1;
    ContactPair pair2;
    Vector3f impulse; // copied unchanged for either party
    Vector3f relativeVelocity;
    dynamic_array<ContactNode> contacts;
};

// The script "ContactPoint" value, field by field.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    InstanceID thisCollider;
    InstanceID otherCollider;
};
static_assert(sizeof(ScriptContactPoint) == 32);

// The "Collision" fields in the order the script class declares them.
struct ScriptCollisionFields
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    InstanceID object1; // the selected party's object of the first pair
    InstanceID object2; // the selected party's object of the second pair
    dynamic_array<ScriptContactPoint> contacts;
};

ScriptCollisionFields MakeScriptCollisionFields(const ContactReport& report);
