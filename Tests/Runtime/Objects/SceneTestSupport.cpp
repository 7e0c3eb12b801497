/*
 * Makes game objects for the hierarchy tests and logs the messages they receive. Static
 * initialisation publishes the probe class together with its registration callback, which routes
 * the transform and rectangle messages to Record, and Record appends one line per message to a
 * shared journal. SceneBuilder attaches the components without notification and keeps the objects
 * in creation order for its destructor.
 */
#include "Tests/Runtime/Objects/SceneTestSupport.h"

#include "Runtime/Objects/MessageHandler.h"

#include <cmath>
#include <cstdio>

std::vector<std::string>& ProbeJournal()
{
    // Lives until the program ends, so entries carry over from one test to the next until a test
    // clears them.
    static std::vector<std::string> journal;
    return journal;
}

namespace
{
void Record(Object* receiver, int32_t messageID, MessageData& data)
{
    // The cast holds because Record is registered for the probe's class id alone, and that class
    // is a Component.
    GameObject* go = static_cast<Component*>(receiver)->GetGameObjectPtr();
    std::string entry = std::string(go != nullptr ? go->GetObjectName() : "?") + ":" +
                        GetMessageHandlerTable().GetMessageName(messageID);
    if (data.type == kMessageDataInt)
    {
        // Large enough for the longest mask: three characters of prefix, eight hex digits and the
        // terminator make 12.
        char mask[16];
        std::snprintf(mask, sizeof(mask), ":0x%x", static_cast<unsigned>(data.intValue));
        entry += mask;
    }
    ProbeJournal().push_back(entry);
}

void RegisterProbeHandlers()
{
    RegisterMessageHandler(MessageProbe::kClassID, kOnTransformChanged, &Record, kMessageDataInt);
    for (MessageIdentifier* message : {&kOnBeforeTransformParentChanged, &kOnTransformParentChanged,
                                       &kOnTransformChildrenChanged, &kOnRectTransformDimensionsChange,
                                       &kOnRectTransformRemoved})
        RegisterMessageHandler(MessageProbe::kClassID, *message, &Record, 0);
}

// Published before the object model starts (EnsureObjectModel runs from the test environment).
const bool s_ProbePublished = [] {
    PublishClassCallbacks(MessageProbe::kClassID, &ProduceObject<MessageProbe>, sizeof(MessageProbe),
                          &RegisterProbeHandlers, nullptr, nullptr);
    return true;
}();
} // namespace

SceneBuilder::~SceneBuilder()
{
    // Make takes an existing father, so a child built under it comes later in the list and is
    // destroyed before it.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        DestroyGameObjectAndComponents(*it);
}

Transform* SceneBuilder::Make(const char* name, Transform* father, bool probe, bool rect)
{
    EnsureObjectModel();
    GameObject* go = NewGameObject(name);
    m_Objects.push_back(go);
    Transform* transform = static_cast<Transform*>(CreateObjectOfClass(
        rect ? kClassID_RectTransform : kClassID_Transform, 0, kMemBaseObject, kCreateObjectDefault));
    go->AppendComponentNoNotify(transform);
    if (probe)
        go->AppendComponentNoNotify(
            static_cast<Component*>(CreateObjectOfClass(MessageProbe::kClassID, 0, kMemBaseObject, kCreateObjectDefault)));
    // The appends above did not notify, so the mask is brought up to date once the set of
    // components is complete.
    go->UpdateMessageMask();
    transform->ResetToDefaults(); // attached: announces and so consumes the construction's pending bits
    if (father != nullptr)
        transform->SetParent(father, kSetParentNoNotify);
    return transform;
}

bool NearlyEqual(const Vector3f& a, const Vector3f& b, float epsilon)
{
    // The bound is inclusive, so an epsilon of zero asks for equal components.
    return std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon;
}
