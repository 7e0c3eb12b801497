#include "Runtime/Scripting/ScriptingManagers.h"

void PublishScriptingClasses()
{
    PublishClassCallbacks(kClassID_ScriptMapper, &ProduceObject<ScriptMapper>, sizeof(ScriptMapper),
                          nullptr, nullptr, nullptr);
    PublishClassCallbacks(kClassID_ScriptAssemblyManager, &ProduceObject<ScriptAssemblyManager>,
                          sizeof(ScriptAssemblyManager), nullptr, nullptr, nullptr);
}
