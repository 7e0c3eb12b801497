#include "Tests/Runtime/Persistence/Resources/ResourceTestSupport.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Objects/GameObjects/GameObjectUtility.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

OLVEX_IMPLEMENT_SERIALIZE(StandInAsset)
OLVEX_IMPLEMENT_SERIALIZE(LinkComponent)
OLVEX_IMPLEMENT_SERIALIZE(ScriptStandIn)

namespace
{
// The callback receives only a label and a mode, so the class id is baked in as a template
// argument, giving one function per id.
template <int ID>
Object* ProduceAsset(int label, ObjectCreationMode mode)
{
    void* memory = LabelAlloc(sizeof(StandInAsset), label, 0, 16, __FILE__, __LINE__);
    StandInAsset* asset = new (memory) StandInAsset(label, mode);
    asset->classID = ID;
    return asset;
}

// Returns a value only so that a static initialiser can run it.
template <int... IDs>
bool PublishAssets()
{
    (PublishClassCallbacks(IDs, &ProduceAsset<IDs>, sizeof(StandInAsset), nullptr, nullptr, nullptr), ...);
    PublishClassCallbacks(LinkComponent::kClassID, &ProduceObject<LinkComponent>, sizeof(LinkComponent), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_ScriptBehaviour, &ProduceObject<ScriptStandIn>, sizeof(ScriptStandIn), nullptr,
                          nullptr, nullptr);
    return true;
}

// Before main, so the registration list of the test environment finds the factories.
const bool s_Published = PublishAssets<kClassID_Texture2D, kClassID_Font, kClassID_Shader, kClassID_ScriptAsset,
                                       kClassID_TextAsset>();

void Record(Object* object, int32_t value, int mode)
{
    AwakeJournal().push_back(std::string(Object::GetClassName(object)) + "#" + std::to_string(value) + ":" +
                             std::to_string(mode));
}
} // namespace

void StandInAsset::AwakeAfterLoad(int mode) { Record(this, value, mode); }

// The base class awakens first, so the entry is written once that has finished.
void LinkComponent::AwakeAfterLoad(int mode)
{
    Component::AwakeAfterLoad(mode);
    Record(this, value, mode);
}

std::vector<std::string>& AwakeJournal()
{
    static std::vector<std::string> journal;
    return journal;
}

// May be called by every test: the lists are created only when they do not exist yet.
void EnsureResourceTestRuntime()
{
    (void)s_Published;
    EnsureSerializationRuntime();
    if (GetActiveGameObjectLists() == nullptr)
        GameObject::InitializeClass();
}

// The class must be one published with ProduceAsset, or the cast is wrong.
StandInAsset* NewStandInAsset(int classID, const char* name, int32_t value)
{
    StandInAsset* asset =
        static_cast<StandInAsset*>(CreateObjectOfClass(classID, 0, kMemBaseObject, kCreateObjectDefault));
    asset->SetObjectName(name);
    asset->value = value;
    return asset;
}

GameObject& NewSceneObject(const char* name, Transform* father, bool rect)
{
    GameObject& go = CreateGameObjectWithComponents(name, rect ? "RectTransform" : "Transform", nullptr);
    if (father != nullptr)
        TransformOf(go)->SetParent(father, 0);
    return go;
}

Transform* TransformOf(GameObject& go) { return static_cast<Transform*>(go.FindTransform()); }

std::vector<uint8_t> StandInAssetData(int32_t value)
{
    std::vector<uint8_t> bytes(8, 0); // an empty name, then the value
    // Lowest byte first: 10102 is 0x2776 and gives 76 27 00 00 after the four zero bytes. The
    // unsigned cast keeps the shifts well defined for negative values.
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}
