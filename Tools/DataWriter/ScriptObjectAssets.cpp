/*
 * Creates script behaviours that belong to no game object and puts them in a file builder, each
 * under a script type that refers to its class's script asset. The caller keeps one script type
 * index per class and passes it to each call, so the asset is added once and later objects share
 * it.
 */
#include "Tools/DataWriter/ScriptObjectAssets.h"

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Scripting/ScriptAsset.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

ScriptBehaviour* NewScriptBehaviour(ScriptClass klass, const char* name, std::string* error)
{
    auto* behaviour = static_cast<ScriptBehaviour*>(
        CreateObjectOfClass(kClassID_ScriptBehaviour, 0, kMemBaseObject, kCreateObjectDefault));
    if (behaviour == nullptr)
    {
        *error = "no script behaviour class";
        return nullptr;
    }
    behaviour->SetClass(klass, nullptr);
    if (name != nullptr)
        behaviour->SetObjectName(name);
    return behaviour;
}

// `name` must not be null here, unlike in NewScriptBehaviour, because the error texts append it.
ScriptBehaviour* AddScriptObject(ObjectFileBuilder& builder, ScriptClass klass, const char* name, int16_t* scriptType,
                                 std::string* error, int64_t pathID)
{
    if (*scriptType < 0)
    {
        // The asset goes in first because the script type needs its path id, and the object in
        // turn needs the script type's index.
        const int64_t scriptPath = builder.AddOwnedObject(ScriptAsset::CreateForClass(klass));
        if (scriptPath == 0)
        {
            *error = std::string("no script asset for ") + name;
            return nullptr;
        }
        *scriptType = builder.AddScriptType(0, scriptPath);
    }
    ScriptBehaviour* behaviour = NewScriptBehaviour(klass, name, error);
    if (behaviour == nullptr)
        return nullptr;
    if (builder.AddOwnedObject(behaviour, pathID, *scriptType) == 0 || behaviour->Instance() == nullptr)
    {
        *error = std::string("the script object ") + name + " was not added";
        return nullptr;
    }
    return behaviour;
}
