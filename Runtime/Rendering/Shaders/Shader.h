#pragma once
// Shader (class 48): a text asset whose text is Tintlore source, and the runtime shader parsed
// from it. A shader whose text does not parse, or keeps no subshader the device runs, uses the
// default runtime shader: that of the built-in error shader. Draw-time program failures queue
// the shader for a fix-up (switch to the default, or drop subshaders) applied by the player loop.
//
// Threads: main thread; DropDefaultRuntimeShader (the loading thread's preparation) touches
// only the object's own fields.
// Failures: parse failures print "Unsupported: ... Setting to default shader."; a shader with no
// subshader left prints and reports "No valid subshaders in '<name>'.shader". Every query
// tolerates a missing runtime shader (before the error shader exists): -1, false or null.
//
// Serialized form (after TextAsset's): "m_Dependencies" (vector of PPtr<Shader>), then
// "m_ShaderIsBaked" (bool, aligned); the writer always stores m_ShaderIsBaked as true.

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Rendering/Shaders/RuntimeShader.h"
#include "Runtime/Scripting/TextAsset.h"

#include <string>
#include <vector>

class Shader : public TextAsset
{
public:
    static constexpr int kClassID = kClassID_Shader;
    Shader(int memoryLabel, ObjectCreationMode mode);
    ~Shader() override;

    int ClassIDOfInstance() const override { return kClassID; }
    static const char* GetTypeString() { return "Shader"; }
    OLVEX_DECLARE_SERIALIZE

    void ReleaseOnMainThread() override;
    void AwakeAfterLoad(int awakeMode) override;
    void PrepareOnLoadingThread() override { DropDefaultRuntimeShader(); }
    const char* GetObjectName() const override { return m_ParsedName.c_str(); }
    const std::string& DeclaredName() const override { return m_ParsedName; }
    // New source: parsed at once; true unless the shader fell back to the default.
    bool SetScriptTextDefault(const std::string& text) override { return SetSourceAndParse(text); }

    void Parse(const char* text, size_t length);
    void FindShadowCasterPass();
    bool SetSourceAndParse(const std::string& text);
    void DropDefaultRuntimeShader();
    void EnsureParsed();

    bool IsSupported() const;
    Tintlore::RuntimeShader* GetRuntimeShader() const { return m_RuntimeShader; }
    // Changes whenever this shader's runtime model is replaced (parsed, reparsed, set to the
    // default); stamps are never reused, so a material can tell its sheet came from an older model.
    uint32_t RuntimeStamp() const { return m_RuntimeStamp; }
    // The newest stamp handed to any shader: a cheap first check before asking one shader.
    static uint32_t LatestRuntimeStamp();
    int GetRenderQueue() const { return m_RuntimeShader != nullptr ? m_RuntimeShader->queue : -1; }
    int DefaultSubShaderIndex() const { return m_RuntimeShader != nullptr ? m_RuntimeShader->activeSubShader : -1; }
    Tintlore::Pass* ShadowCasterPassForSubShader(int subShader, int* passIndex) const;
    int FindSubShaderWithTag(ShaderTagID tag, ShaderTagID value) const;
    bool IsBatchingDisabled(float lodFade) const;
    // A sheet with the shader's defaults; an empty one without a runtime shader.
    Tintlore::PropertySheet* CreatePropertySheet(MemoryLabel label) const;
    const std::vector<PPtr<Shader>>& GetDependencies() const { return m_Dependencies; }
    bool IsBaked() const { return m_ShaderIsBaked; }

    // The error shader, loaded on first call from the built-in resources; null when missing
    // (reported once).
    static Shader* GetDefault();
    static Shader* LoadDefault() { return GetDefault(); }
    static Shader* GetClearShader();
    // Installs an already loaded shader as the error shader (tests, and resource start-up).
    static void SetDefault(Shader* shader);
    static void ReleaseDefaultRuntimeShader();

    // Rebuilding every shader (after the graphics context was lost: the device programs of the
    // old models name objects of the dead context). Unloading leaves every loaded shader without
    // a model, waiting to be parsed, the error shader's shared model included; reparsing parses
    // the error shader first and makes it the default again, then the others. ReloadAllShaders is
    // both over one list; the device runs it through its shader reload.
    static void UnloadAllRuntimeShaders(dynamic_array<Object*>& shaders);
    static void ReparseShaders(const dynamic_array<Object*>& shaders);
    static void ReloadAllShaders();

    static void QueueSetToDefault(const Shader* shader);
    static void QueueRecheckSubShaders(const Shader* shader);
    static void ApplyQueuedFixups();
    static void ClearQueuedFixups();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TextAsset::Transfer(transfer);
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        bool baked = transfer.IsWriting() ? true : m_ShaderIsBaked;
        transfer.Transfer(baked, "m_ShaderIsBaked");
        transfer.Align();
        if (!transfer.IsWriting())
            m_ShaderIsBaked = baked;
    }

private:
    void UseDefaultRuntimeShader();
    void ClearShadowCaster() { m_ShadowCasterPass = nullptr, m_ShadowCasterPassIndex = 0; }

    Tintlore::RuntimeShader* m_RuntimeShader = nullptr;
    Tintlore::Pass* m_ShadowCasterPass = nullptr;
    int32_t m_ShadowCasterPassIndex = 0;
    std::string m_ParsedName;
    std::vector<PPtr<Shader>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    bool m_NeedsParsing = false;
    uint32_t m_RuntimeStamp = 0;
};

// Finds a shader for a fallback, dependency or UsePass of the shader being parsed: baked
// shaders look only among their dependencies (also under the legacy alias), others ask the
// script mapper and record what they found.
Shader* FindShaderForReference(const std::string& name, std::vector<PPtr<Shader>>& dependencies, bool baked);

// The legacy alias of a shader name: "Legacy Shaders/" + name for the names shaders once had
// without it, and a few renamed ones; null for other names.
const char* LegacyShaderAlias(const std::string& name);

// Finds a shader by name for shaders that are not baked: the script mapper installs the lookup;
// without one nothing is found.
typedef Shader* (*ShaderNameLookup)(const std::string& name);
void SetShaderNameLookup(ShaderNameLookup lookup);
Shader* FindShaderByName(const std::string& name);

// Publishes the shader class.
void PublishShaderClass();
