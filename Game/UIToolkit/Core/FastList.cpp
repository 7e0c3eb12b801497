// The toolkit list's place in stored script fields.
#include "Game/UIToolkit/Core/FastList.h"

#include "Runtime/EngineAPI/Objects/SerializationTypes.h"

void RegisterFastListStorage()
{
    // The list's own fields: the buffer first, the count second; it keeps no change counter.
    OlvexEngine::RegisterSerializedList("FastList`1", rt::kGameImageName, 0, 1, -1);
}
