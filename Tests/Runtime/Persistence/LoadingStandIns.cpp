#include "Tests/Runtime/Persistence/LoadingStandIns.h"

#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Persistence/LoadOperations.h"

OLVEX_IMPLEMENT_SERIALIZE(RendererStandIn)
OLVEX_IMPLEMENT_SERIALIZE(TextureStandIn)

namespace
{
// Before main, so the registration list that the test environment runs finds the factories.
const bool s_LoadingStandInsPublished = [] {
    PublishLoadingClasses();
    PublishClassCallbacks(kClassID_MeshRenderer, &ProduceObject<RendererStandIn>, sizeof(RendererStandIn), nullptr,
                          nullptr, nullptr);
    PublishClassCallbacks(kClassID_RenderTexture, &ProduceObject<TextureStandIn>, sizeof(TextureStandIn), nullptr, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_RenderSettings, &ProduceObject<LevelManagerStandIn<kClassID_RenderSettings>>,
                          sizeof(LevelManagerStandIn<kClassID_RenderSettings>), nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_LightmapSettings, &ProduceObject<LevelManagerStandIn<kClassID_LightmapSettings>>,
                          sizeof(LevelManagerStandIn<kClassID_LightmapSettings>), nullptr, nullptr, nullptr);
    // The value is unused; the initializer runs for its side effects.
    return true;
}();

// Adds one entry per message, such as "Door:3" for object Door and level 3. The cast needs a
// receiver that is a Component, so register this only for component classes.
void JournalLevelLoaded(Object* receiver, int32_t, MessageData& data)
{
    GameObject* go = static_cast<Component*>(receiver)->GetGameObjectPtr();
    LevelLoadedJournal().push_back(std::string(go->GetObjectName()) + ":" + std::to_string(data.intValue));
}
} // namespace

std::vector<std::string>& LevelLoadedJournal()
{
    // Built on first call, so it doesn't depend on the order of static initialization.
    static std::vector<std::string> journal;
    return journal;
}

ScopedLevelLoadedJournal::ScopedLevelLoadedJournal()
{
    (void)s_LoadingStandInsPublished;
    // The journal outlives each scope, so entries from an earlier test must be cleared here.
    LevelLoadedJournal().clear();
    CreateMessageRegistry();
    RegisterMessageHandler(kClassID_MeshRenderer, kOnLevelWasLoaded, &JournalLevelLoaded,
                           kOnLevelWasLoaded.parameterType);
    // Comes after the registration, so that the table is built with the handler in it.
    BuildMessageHandlerTable();
}

ScopedLevelLoadedJournal::~ScopedLevelLoadedJournal()
{
    // The journal is left alone, so its entries can still be read after the scope ends.
    DestroyMessageRegistry();
}
