/*
 * Holds the 2D physics settings, keeps them in range and pushes them to Box2D. Loading runs
 * CheckConsistency and then ApplyToWorld, which sets gravity and calls ApplyTuningValues; that
 * function copies the polygon radius and velocity threshold to file statics behind getters, and
 * compares the remaining tuning values with constants built into the solver. The class callbacks
 * tie the world's life to this class: PostInitializeClass creates it and CleanupClass destroys it.
 * The layer matrix stands apart and is read or changed on demand through the ignore functions.
 */
#include "Runtime/Physics/PhysicsManagers.h"

#include "Runtime/Objects/Managers/GlobalCallbacks.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Serialize/FieldRenames.h"
#include "Services/Logging/Logging.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace
{
constexpr int kPhysics2DSettingsSlot = 16;
// Angles are stored in degrees here, while Box2D's constants are in radians.
constexpr float kSettingsDegreesToRadians = 0.017453292f;

// What the settings last applied; shapes and fixtures made afterwards use them.
float s_PolygonRadius = b2_polygonRadius;
float s_VelocityThreshold = 1.0f;

// A tuning value the linked solver fixed when it was built: a stored value that differs cannot take
// effect and is reported once (again only when another differing value is applied).
struct FixedTuningValue
{
    const char* field;
    float libraryValue;
    // The last value warned about, in the solver's units. Starting it at the library value means
    // nothing has been reported yet.
    float reportedValue;
};
// The entry order must match the wanted array in ApplyTuningValues; the assertion there checks the
// count alone.
FixedTuningValue s_FixedTuning[] = {
    {"m_MaxLinearCorrection", b2_maxLinearCorrection, b2_maxLinearCorrection},
    {"m_MaxAngularCorrection", b2_maxAngularCorrection, b2_maxAngularCorrection},
    {"m_MaxTranslationSpeed", b2_maxTranslation, b2_maxTranslation},
    {"m_MaxRotationSpeed", b2_maxRotation, b2_maxRotation},
    {"m_BaumgarteScale", b2_baumgarte, b2_baumgarte},
    {"m_BaumgarteTimeOfImpactScale", b2_toiBaumgarte, b2_toiBaumgarte},
    {"m_TimeToSleep", b2_timeToSleep, b2_timeToSleep},
    {"m_LinearSleepTolerance", b2_linearSleepTolerance, b2_linearSleepTolerance},
    {"m_AngularSleepTolerance", b2_angularSleepTolerance, b2_angularSleepTolerance},
};

// The tolerance absorbs rounding from the degree conversion and grows with library values above 1:
// a value of 100 accepts a difference of 0.001. One reported value is remembered, so applying A, B
// and A again warns three times.
void CheckFixedTuningValue(FixedTuningValue& entry, float wanted)
{
    const float tolerance = 1e-5f * std::max(1.0f, std::fabs(entry.libraryValue));
    if (wanted == entry.reportedValue || std::fabs(wanted - entry.libraryValue) <= tolerance)
        return;
    entry.reportedValue = wanted;
    OLVEX_WARNING("Physics2DSettings: %s is not available: the 2D solver keeps its built-in value %g (asked for %g)",
                  entry.field, static_cast<double>(entry.libraryValue), static_cast<double>(wanted));
}

float ClampSetting2D(float value, float low, float high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// The queries test the result for null and then act as if both query options were on.
Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetGameManagerAt(kPhysics2DSettingsSlot));
}

float GetPhysics2DPolygonRadius()
{
    return s_PolygonRadius;
}

float GetPhysics2DVelocityThreshold()
{
    return s_VelocityThreshold;
}

// The layer matrix is not set in this list; ResetToDefaults fills it, and the ignore functions
// cope with one that is too short.
Physics2DSettings::Physics2DSettings(int memoryLabel, ObjectCreationMode mode)
    : GlobalGameManager(memoryLabel, mode), m_Gravity(0.0f, -9.81f), m_VelocityIterations(8),
      m_PositionIterations(3), m_VelocityThreshold(1.0f), m_MaxLinearCorrection(0.2f), m_MaxAngularCorrection(8.0f),
      m_MaxTranslationSpeed(100.0f), m_MaxRotationSpeed(360.0f), m_MinPenetrationForPenalty(0.01f),
      m_BaumgarteScale(0.2f), m_BaumgarteTimeOfImpactScale(0.75f), m_TimeToSleep(0.5f),
      m_LinearSleepTolerance(0.01f), m_AngularSleepTolerance(2.0f), m_QueriesHitTriggers(true),
      m_QueriesStartInColliders(true), m_ChangeStopsCallbacks(false)
{
}

// Iteration counts below 1 become 1, and the tuning values keep a positive floor: a penetration of
// 0 becomes 0.0001, while 5 becomes 1. Gravity is left as it is.
void Physics2DSettings::CheckConsistency()
{
    m_VelocityIterations = std::max(m_VelocityIterations, 1);
    m_PositionIterations = std::max(m_PositionIterations, 1);
    m_MinPenetrationForPenalty = ClampSetting2D(m_MinPenetrationForPenalty, 0.0001f, 1.0f);
    for (float* value : {&m_VelocityThreshold, &m_MaxLinearCorrection, &m_MaxAngularCorrection, &m_MaxTranslationSpeed,
                         &m_MaxRotationSpeed, &m_BaumgarteScale, &m_BaumgarteTimeOfImpactScale, &m_TimeToSleep,
                         &m_LinearSleepTolerance, &m_AngularSleepTolerance})
        *value = ClampSetting2D(*value, 0.0001f, 1000000.0f);
}

// Applies the tuning values at once but changes gravity in the field alone; ApplyToWorld is what
// hands gravity to the world.
void Physics2DSettings::ResetToDefaults()
{
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_DefaultMaterial = PPtr<Object>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_MinPenetrationForPenalty = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    // A set bit lets two layers collide, so full rows ignore no pair.
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    ApplyTuningValues();
}

void Physics2DSettings::AwakeAfterLoad(int awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    // Clamping comes first so that the solver side receives values in range.
    CheckConsistency();
    ApplyToWorld();
}

void Physics2DSettings::ApplyToWorld()
{
    if (b2World* world = GetBox2DWorld())
    {
        world->SetGravity(b2Vec2(m_Gravity.x, m_Gravity.y));
        // Box2D does not move sleeping bodies, so a body at rest would hang in place after gravity
        // changed. Bodies with gravity scale 0 would not react and stay asleep; with zero gravity
        // none is woken.
        if (m_Gravity.x != 0.0f || m_Gravity.y != 0.0f)
            for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
                if (body->GetType() == b2_dynamicBody && body->GetGravityScale() != 0.0f && !body->IsAwake())
                    body->SetAwake(true);
    }
    // Done without a world too, so that fixtures made later find the values.
    ApplyTuningValues();
}

void Physics2DSettings::ApplyTuningValues() const
{
    s_PolygonRadius = m_MinPenetrationForPenalty;
    // The walk below visits each fixture in the world, so it runs just when the threshold changes.
    if (s_VelocityThreshold != m_VelocityThreshold)
    {
        s_VelocityThreshold = m_VelocityThreshold;
        // Fixtures made before keep the threshold they were made with unless told.
        if (b2World* world = GetBox2DWorld())
            for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
                for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr; fixture = fixture->GetNext())
                    fixture->SetRestitutionThreshold(m_VelocityThreshold);
    }
    // Angles are converted before the comparison, so the default 360 degrees is checked as about
    // 6.283 radians.
    const float wanted[] = {m_MaxLinearCorrection,
                            m_MaxAngularCorrection * kSettingsDegreesToRadians,
                            m_MaxTranslationSpeed,
                            m_MaxRotationSpeed * kSettingsDegreesToRadians,
                            m_BaumgarteScale,
                            m_BaumgarteTimeOfImpactScale,
                            m_TimeToSleep,
                            m_LinearSleepTolerance,
                            m_AngularSleepTolerance * kSettingsDegreesToRadians};
    static_assert(std::size(wanted) == std::size(s_FixedTuning));
    for (size_t i = 0; i < std::size(wanted); ++i)
        CheckFixedTuningValue(s_FixedTuning[i], wanted[i]);
}

// Takes over the solver's own limits, so the next ApplyTuningValues finds no difference for these
// two fields. The division undoes the degree conversion made there, within the tolerance of
// CheckFixedTuningValue. Nothing is applied here.
void Physics2DSettings::MatchSolverStepLimits()
{
    m_MaxTranslationSpeed = b2_maxTranslation;
    m_MaxRotationSpeed = b2_maxRotation / kSettingsDegreesToRadians;
}

// Layers out of range and rows absent from a short matrix both answer false, meaning the pair is
// not ignored. A clear bit means ignored: with bit 5 of row 3 clear, (3, 5) gives true.
bool Physics2DSettings::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
    {
        OLVEX_ERROR("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1);
        return false;
    }
    if (static_cast<size_t>(layerA) >= m_LayerCollisionMatrix.size())
        return false;
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void Physics2DSettings::SetIgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA >= kLayerCount || layerB < 0 || layerB >= kLayerCount)
        return;
    // New rows start with all bits set, so growing the matrix ignores no additional pair.
    if (m_LayerCollisionMatrix.size() < kLayerCount)
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    // The lookup reads the row of its first layer alone, so both rows must change together:
    // ignoring (3, 5) clears bit 5 of row 3 and bit 3 of row 5. For equal layers the second pass
    // repeats the first without effect.
    for (const auto& [row, bit] : {std::pair{layerA, layerB}, std::pair{layerB, layerA}})
    {
        if (ignore)
            m_LayerCollisionMatrix[row] &= ~(1u << bit);
        else
            m_LayerCollisionMatrix[row] |= 1u << bit;
    }
}

void Physics2DSettings::PostInitializeClass()
{
    // The rename has to be known before stored settings are read.
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    EngineEventHooks::Instance().didUnloadSceneObjects.Register(&RecreateWorldIfEmpty);
    Physics2DWorld::Create();
}

// The hook goes first, so a scene unload can no longer trigger RecreateWorldIfEmpty once the world
// is destroyed.
void Physics2DSettings::CleanupClass()
{
    EngineEventHooks::Instance().didUnloadSceneObjects.Unregister(&RecreateWorldIfEmpty);
    Physics2DWorld::Destroy();
}

OLVEX_IMPLEMENT_SERIALIZE(Physics2DSettings)
