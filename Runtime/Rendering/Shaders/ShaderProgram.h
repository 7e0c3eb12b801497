#pragma once
// The program of one pass stage and its keyword variants.
//
// A Tintlore::Program holds one Tintlore::SubProgram per keyword combination the shader was
// compiled for. At draw time the pass asks for the variant that best matches the active keyword
// set (the answer, "none" included, is cached per set); the device program of a variant is built
// on its first selection and its text dropped. Variants the device cannot run are remembered and
// never chosen again.
//
// Threads: created, filled and searched on the main thread; the pass holds a reference.
// Failures: a variant that cannot be built answers status 2 once; a program without usable
// variants answers null.

#include "Runtime/Device/GpuProgram.h"
#include "Services/Containers/DynamicArray.h"
#include "Services/Containers/ThreadSharedObject.h"
#include "Runtime/Tintlore/ShaderKeywords.h"

#include <cstdint>
#include <string>

class GfxDevice;

namespace Tintlore
{
enum FindSubProgramStatus
{
    kSubProgramFound = 0,
    kSubProgramUnsupported = 2,
};

class SubProgram
{
public:
    // `usedProperties` is the owning pass's record of used property names (may be null).
    SubProgram(const std::string& programText, GpuUsedNames* usedProperties);
    ~SubProgram();
    SubProgram(const SubProgram&) = delete;
    SubProgram& operator=(const SubProgram&) = delete;

    // Builds the device program when missing; the text is dropped once it exists.
    void EnsureGpuProgram();

    GpuProgram* GetGpuProgram() const { return m_GpuProgram; }
    GpuProgramParameters& GetParameters() { return *m_Parameters; }
    const ChannelBindingMask& GetChannels() const { return m_Channels; }
    // The stored bindings; the device adds those it finds when it builds the program.
    void SetChannels(const ChannelBindingMask& channels) { m_Channels = channels; }
    const ShaderKeywordSet& GetKeywords() const { return m_Keywords; }
    void SetKeywords(const ShaderKeywordSet& keywords) { m_Keywords = keywords; }
    const std::string& GetProgramText() const { return m_ProgramText; }
    const std::string& GetShaderName() const { return m_ShaderName; }
    void SetShaderName(const std::string& name) { m_ShaderName = name; }

private:
    GpuProgramParameters* m_Parameters;
    ChannelBindingMask m_Channels;
    GpuProgram* m_GpuProgram = nullptr;
    ShaderKeywordSet m_Keywords;
    std::string m_ProgramText;
    std::string m_ShaderName;
    GpuUsedNames* m_UsedProperties;
};

// Open-addressing map from a requested keyword set to the chosen variant (null = none).
class VariantCache
{
public:
    VariantCache() { Clear(); }
    // True when the set is cached; `out` gets the cached answer.
    bool Find(const ShaderKeywordSet& key, SubProgram** out) const;
    void Insert(const ShaderKeywordSet& key, SubProgram* value);
    void Clear();
    size_t Size() const { return m_Count; }
    size_t BucketCount() const { return m_Buckets.size(); }

    static uint64_t Hash(const ShaderKeywordSet& key);

private:
    struct Bucket
    {
        ShaderKeywordSet key;
        SubProgram* value;
    };
    size_t Probe(const ShaderKeywordSet& key) const;
    void Rehash(size_t bucketCount);

    dynamic_array<Bucket> m_Buckets{kMemShader};
    size_t m_Count = 0;
};

class Program : public ThreadSharedObject
{
public:
    Program(int subProgramCapacity, int kind);
    ~Program() override;

    // Takes ownership of `sub`; a variant the device already refused is remembered and dropped.
    void AddSubProgram(SubProgram* sub);
    SubProgram* FindSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& resolved, int& status);
    void AddUnsupportedKeywordSet(const ShaderKeywordSet& keywords);
    // Drops every variant whose keyword set is in `sets` and forgets every cached choice.
    void RemoveVariants(const ShaderKeywordSet* sets, size_t count);
    bool IsUsable() const { return m_Filled && !m_SubPrograms.empty(); }
    void UpdateShadowFlag();

    void Release() { ThreadSharedObject::Release(kMemShader); }

    int GetKind() const { return m_Kind; }
    int GetGpuProgramId() const { return m_GpuProgramId; }
    void SetGpuProgramId(int id) { m_GpuProgramId = id; }
    bool HasShadowVariants() const { return m_HasShadowVariants; }
    size_t SubProgramCount() const { return m_SubPrograms.size(); }
    SubProgram* GetSubProgram(size_t index) const { return m_SubPrograms[index]; }
    size_t UnsupportedCount() const { return m_UnsupportedKeywordSets.size(); }
    const ShaderKeywordSet& GetUnsupportedKeywordSet(size_t index) const { return m_UnsupportedKeywordSets[index]; }
    // How often the best variant was searched (cache misses); for tests and statistics.
    int SearchCount() const { return m_SearchCount; }

    static Program* Create(int subProgramCapacity, int kind);

private:
    bool IsUnsupported(const ShaderKeywordSet& keywords) const;
    SubProgram* ChooseBestVariant(const ShaderKeywordSet& requested) const;

    dynamic_array<SubProgram*> m_SubPrograms{kMemShader};
    dynamic_array<ShaderKeywordSet> m_KeywordSets{kMemShader};
    VariantCache m_VariantCache;
    int32_t m_GpuProgramId = -1;
    int32_t m_Kind;
    dynamic_array<ShaderKeywordSet> m_UnsupportedKeywordSets{kMemShader};
    bool m_Filled = false;
    bool m_HasShadowVariants = false;
    int m_SearchCount = 0;
};

// The score of a variant for a request: shared keywords minus 16 per keyword the request lacks.
int ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested);
} // namespace Tintlore
