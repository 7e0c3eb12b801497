#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Serialize/ConvertingRead.h"
#include "Runtime/Scripting/ScriptAsset.h"

bool TextAsset::SetScriptText(const std::string& text, int)
{
    AssignScript(text);
    return true;
}

const std::string& TextAsset::DeclaredName() const
{
    static const std::string empty;
    return empty;
}

OLVEX_IMPLEMENT_SERIALIZE(TextAsset)

void PublishTextAssetClasses()
{
    PublishClassCallbacks(kClassID_TextAsset, &ProduceObject<TextAsset>, sizeof(TextAsset), nullptr, nullptr,
                          nullptr);
    PublishClassCallbacks(kClassID_ScriptAsset, &ProduceObject<ScriptAsset>, sizeof(ScriptAsset), nullptr, nullptr,
                          nullptr);
}
