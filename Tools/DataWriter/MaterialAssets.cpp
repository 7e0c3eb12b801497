/*
 * Builds the font and sprite materials from property sheets and adds them to a resource file. A
 * material knows its shader by instance id alone; MapStandIn makes such an id and ties it to a
 * place in the file, so the shader need not be loaded. For each table row AddBuiltinMaterials maps
 * the shader's id, makes the material over it and adds the material.
 */
#include "Tools/DataWriter/MaterialAssets.h"

#include "Runtime/Device/FastPropertyName.h"
#include "Runtime/Rendering/Shaders/Material.h"
#include "Tools/DataWriter/ObjectFileBuilder.h"

namespace
{
Material* MakeStored(const char* name, InstanceID shaderID, const OlvexPropertySheet& saved)
{
    PPtr<Shader> shader;
    shader.SetInstanceID(shaderID);
    return Material::CreateStored(name, shader, saved);
}

struct BuiltinMaterial
{
    int64_t localIdentifier;
    int64_t shaderLocalIdentifier;
    Material* (*make)(InstanceID shader);
};

// The table's pointer type takes one argument, and a function pointer carries no default
// arguments, so this wrapper supplies them.
Material* MakeBuiltinFontMaterial(InstanceID fontShader)
{
    return MakeFontMaterial(fontShader);
}

Material* MakeBuiltinSpriteMaterial(InstanceID spriteShader)
{
    return MakeSpriteMaterial(spriteShader);
}

const BuiltinMaterial kBuiltinMaterials[] = {
    {kFontMaterialLocalIdentifier, kFontShaderLocalIdentifier, &MakeBuiltinFontMaterial},
    {kSpriteMaterialLocalIdentifier, kSpriteShaderLocalIdentifier, &MakeBuiltinSpriteMaterial},
};
} // namespace

Material* MakeFontMaterial(InstanceID fontShader, const char* name, Texture* atlas)
{
    OlvexPropertySheet saved;
    saved.m_Colors.emplace(FastPropertyName::IndexOf("_Color"), ColorRGBA(1, 1, 1, 1));
    OlvexTexEnv mainTex;
    mainTex.m_Texture = PPtr<Texture>(atlas);
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), mainTex);
    return MakeStored(name, fontShader, saved);
}

InstanceID MapStandIn(ObjectFileBuilder& builder, int32_t fileIndex, int64_t localIdentifier)
{
    Object* standIn = ProduceObject<Shader>(kMemBaseObject, kCreateObjectDefault);
    Object::AssignNewInstanceID(standIn);
    // The id has to be read while the object still exists; the mapping below needs just the
    // number.
    const InstanceID id = standIn->GetInstanceID();
    DestroyObjectNow(standIn);
    builder.MapExternalObject(id, fileIndex, localIdentifier);
    return id;
}

Material* MakeSpriteMaterial(InstanceID spriteShader, const char* name, Texture* mainTex)
{
    OlvexPropertySheet saved;
    saved.m_Colors.emplace(FastPropertyName::IndexOf("_Color"), ColorRGBA(1, 1, 1, 1));
    OlvexTexEnv main;
    if (mainTex != nullptr)
        main.m_Texture = PPtr<Texture>(mainTex);
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_MainTex"), main);
    // The empty entry is stored so that the property is present in the saved sheet.
    saved.m_TexEnvs.emplace(FastPropertyName::IndexOf("_AlphaTex"), OlvexTexEnv());
    saved.m_Floats.emplace(FastPropertyName::IndexOf("_AlphaSplitEnabled"), 0.0f);
    return MakeStored(name, spriteShader, saved);
}

bool AddBuiltinMaterials(ObjectFileBuilder& builder, std::string* error)
{
    for (const BuiltinMaterial& row : kBuiltinMaterials)
    {
        const InstanceID id = MapStandIn(builder, 0, row.shaderLocalIdentifier);
        // A result of 0 means refusal. Rows added before it stay in the builder.
        if (builder.AddOwnedObject(row.make(id), row.localIdentifier) == 0)
        {
            if (error != nullptr)
                *error = "the local identifier " + std::to_string(row.localIdentifier) + " is taken";
            return false;
        }
    }
    return true;
}
