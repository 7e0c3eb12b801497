#include "Tests/Runtime/Animation/AnimationTestSupport.h"

#include "Runtime/EngineAPI/EngineApiInternalCalls.h"
#include "Runtime/EngineAPI/Objects/EngineObjectCalls.h"
#include "Runtime/Objects/Managers/GameManager.h"
#include "Runtime/Scripting/BuiltinManagedTypes.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingHarness.h"

#include <zlib.h>

#include <cstring>

namespace
{
const bool s_Published = (PublishRenderingClasses(), PublishAnimationClasses(), true);
} // namespace

OLX_REGISTER_NAMED(TestEngine::SharedBetweenAnimatorsAttribute, "SharedBetweenAnimatorsAttribute", "OlvexEngine",
                   rt::kEngineImageName)
{
}

void EnsureAnimationEngine()
{
    static bool s_Ready = false;
    if (s_Ready)
        return;
    s_Ready = true;
    (void)s_Published;
    EnsureScriptingEngine();
    AddInternalCallRegistration(&RegisterAnimationInternalCalls);
    AddInternalCallRegistration(&RegisterMathInternalCalls); // the curve natives
    AddInternalCallRegistration(&RegisterObjectInternalCalls); // event methods destroy objects
    AddInternalCallRegistration(&RegisterScriptSupportInternalCalls); // state-machine behaviours are scriptable objects
    RegisterAllInternalCalls();
    InitializeGameManagerClassIDs();
    // The state-machine behaviours' classes are looked up with the animator's managed classes.
    SetManagedApiAreaPresent(ManagedApiArea::Animator, true);
    EntryLog quiet; // the engine image has only the classes this program links
    InstallScriptingManager({"OlvexEngine.dll", "Assembly - Game.dll"});
}

uint32_t ZlibCrc(const char* text)
{
    return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
}
