#include "Classes/Olvex/EngineAreaInternalCalls.h"

#include "Classes/Input/InputInternalCalls.h"
#include "Classes/Olvex/PlayerPrefs.h"
#include "Runtime/EngineAPI/EngineObjectCalls.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Startup/PlayerInternalCalls.h"

// X(registration function): one line per family, in registration order.
#define OLVEX_INTERNAL_CALL_FAMILIES(X)                                                                \
    X(RegisterPlayerInternalCalls)    /* Runtime/Startup: frame rate */                                \
    X(RegisterObjectInternalCalls)    /* Runtime/EngineAPI: Object, Component, GameObject, behaviours */ \
    X(RegisterTransformInternalCalls) /* Runtime/EngineAPI: Transform */                               \
    X(RegisterPlayerPrefsInternalCalls) /* Classes/Olvex: preferences */                               \
    X(RegisterTouchInternalCalls)     /* Classes/Input: touches, reachability */

void AddEngineAreaInternalCalls()
{
#define OLVEX_ADD_FAMILY(registration) AddInternalCallRegistration(&registration);
    OLVEX_INTERNAL_CALL_FAMILIES(OLVEX_ADD_FAMILY)
#undef OLVEX_ADD_FAMILY
}
