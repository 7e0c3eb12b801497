#include "Tools/DataWriter/MaterialAssets.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Material.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

Material* MakeFontMaterial(InstanceID fontShader)
{
    OlvexPropertySheet saved;
    saved.m_Colors.emplace(FastPropertyName::IndexOf("_Color"), ColorRGBA(1, 1, 1, 1));
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), OlvexTexEnv());
    PPtr<Shader> shader;
    shader.SetInstanceID(fontShader);
    return Material::CreateStored("Font Material", shader, saved);
}

bool AddBuiltinMaterials(ObjectFileBuilder& builder, std::string* error)
{
    // The shader reference needs an instance id no object of this process has: that of a shader
    // made (never awakened) and dropped at once, mapped onto the font shader's place in this file.
    Object* standIn = ProduceObject<Shader>(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(standIn);
    const InstanceID id = standIn->GetInstanceID();
    DestroyObjectNow(standIn);
    builder.MapExternalObject(id, 0, kFontShaderLocalIdentifier);
    const bool added = builder.AddOwnedObject(MakeFontMaterial(id), kFontMaterialLocalIdentifier) != 0;
    if (!added && error != nullptr)
        *error = "the font material's local identifier is taken";
    return added;
}
