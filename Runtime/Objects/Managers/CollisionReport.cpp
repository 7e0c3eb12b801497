#include "Runtime/Objects/Managers/CollisionReport.h"

ScriptCollisionFields MakeScriptCollisionFields(const ContactReport& report)
{
    // Seen from the first party the normals point the other way and the colliders swap,
    // so that "this" collider is always the receiver's own.
    const bool first = report.reportFirstParty;
    ScriptCollisionFields fields;
    fields.impulse = report.impulse;
    fields.relativeVelocity = first ? report.relativeVelocity : -report.relativeVelocity;
    fields.object1 = first ? report.pair1.first : report.pair1.second;
    fields.object2 = first ? report.pair2.first : report.pair2.second;
    fields.contacts.reserve(report.contacts.size());
    for (const ContactNode& node : report.contacts)
    {
        ScriptContactPoint point;
        point.point = node.point;
        point.normal = first ? -node.normal : node.normal;
        point.thisCollider = first ? node.secondCollider : node.firstCollider;
        point.otherCollider = first ? node.firstCollider : node.secondCollider;
        fields.contacts.push_back(point);
    }
    return fields;
}
