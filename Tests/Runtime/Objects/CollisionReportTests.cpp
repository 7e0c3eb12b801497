/*
 * Checks how a two-sided contact report becomes the fields a script receives, depending on the
 * party it is made for. Both party tests convert the same report and differ only in
 * reportFirstParty, so a difference in the results comes from that flag. The first party gets
 * negated normals and swapped colliders, the second a negated relative velocity, and the impulse
 * is the same for both.
 */
#include "Runtime/Objects/Managers/CollisionReport.h"

#include <gtest/gtest.h>

namespace
{
// The ids all differ, so a mixed-up side shows as a wrong number. The first entries of pair1 and
// pair2 (100 and 102) become object1 and object2 for the first party; the second party gets 200
// and 202.
ContactReport TwoContactReport(bool reportFirstParty)
{
    ContactReport report;
    report.reportFirstParty = reportFirstParty;
    report.pair1 = {100, 200};
    report.pair2 = {102, 202};
    report.impulse = Vector3f(7, 8, 9);
    report.relativeVelocity = Vector3f(1, -2, 3);
    report.contacts.push_back(ContactNode{11, 21, Vector3f(0.5f, 0, 0), Vector3f(0, 1, 0)});
    report.contacts.push_back(ContactNode{12, 22, Vector3f(0, 0.5f, 0), Vector3f(0, 0, -1)});
    return report;
}

// Exact comparison works because the expected values are plain copies or negations, and a zero
// negated to -0 still compares equal to 0.
void ExpectVector(const Vector3f& actual, float x, float y, float z)
{
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
    EXPECT_EQ(actual.z, z);
}
} // namespace

TEST(MakeScriptCollisionFields, FirstPartyNegatesNormalsAndSwapsColliders)
{
    const ScriptCollisionFields fields = MakeScriptCollisionFields(TwoContactReport(true));
    ExpectVector(fields.impulse, 7, 8, 9);
    ExpectVector(fields.relativeVelocity, 1, -2, 3);
    EXPECT_EQ(fields.object1, 100);
    EXPECT_EQ(fields.object2, 102);
    ASSERT_EQ(fields.contacts.size(), 2u);
    ExpectVector(fields.contacts[0].point, 0.5f, 0, 0);
    ExpectVector(fields.contacts[0].normal, 0, -1, 0);
    EXPECT_EQ(fields.contacts[0].thisCollider, 21);
    EXPECT_EQ(fields.contacts[0].otherCollider, 11);
    ExpectVector(fields.contacts[1].normal, 0, 0, 1);
    EXPECT_EQ(fields.contacts[1].thisCollider, 22);
    EXPECT_EQ(fields.contacts[1].otherCollider, 12);
}

TEST(MakeScriptCollisionFields, SecondPartyNegatesVelocityAndKeepsContacts)
{
    const ScriptCollisionFields fields = MakeScriptCollisionFields(TwoContactReport(false));
    ExpectVector(fields.impulse, 7, 8, 9);
    ExpectVector(fields.relativeVelocity, -1, 2, -3);
    EXPECT_EQ(fields.object1, 200);
    EXPECT_EQ(fields.object2, 202);
    ASSERT_EQ(fields.contacts.size(), 2u);
    ExpectVector(fields.contacts[0].normal, 0, 1, 0);
    EXPECT_EQ(fields.contacts[0].thisCollider, 11);
    EXPECT_EQ(fields.contacts[0].otherCollider, 21);
    ExpectVector(fields.contacts[1].point, 0, 0.5f, 0);
    EXPECT_EQ(fields.contacts[1].thisCollider, 12);
}

TEST(MakeScriptCollisionFields, NoContactsGiveAnEmptyArray)
{
    ContactReport report = TwoContactReport(true);
    report.contacts.clear();
    EXPECT_TRUE(MakeScriptCollisionFields(report).contacts.empty());
}
