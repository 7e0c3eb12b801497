/*
 * Chooses, builds and remembers the keyword variant that a pass stage draws with. A request first
 * goes to the variant cache; on a miss the variants not marked unsupported are scored, the best
 * one gets its device program built from its text, and the answer is cached under the requested
 * set. A variant the device cannot run is marked and returned with the unsupported status instead,
 * and RemoveVariants can then delete it. A program owns its variants while the cache only points
 * at them, so removal also empties the cache.
 */
#include "Runtime/Rendering/Shaders/ShaderProgram.h"

#include "Runtime/Device/GfxDevice.h"

#include <bit>
#include <climits>

namespace Tintlore
{
namespace
{
// Bucket counts start here and only double, because Probe masks with the count minus one and so
// needs a power of two.
constexpr size_t kMinVariantBuckets = 32;
// The empty bucket's key; a request equal to it is never cached, only searched.
constexpr ShaderKeywordSet kEmptyVariantKey = {{~uint64_t(0), 0}};

constexpr int kShadowsDepth = 6, kShadowsScreen = 7, kShadowsCube = 8;

// Having no device counts as the null device: a missing device program then does not mark a
// variant unsupported.
bool IsNullDevice()
{
    return !HasGfxDevice() || CurrentGfxDevice().GetRendererKind() == kGfxRendererNull;
}
} // namespace

// With A and B compiled in and A and C requested, one keyword is shared and one is extra: 1 - 16 =
// -15, so a variant without keywords wins with 0. A variant equal to the request scores its full
// keyword count, which no different set can reach.
int ScoreVariant(const ShaderKeywordSet& variant, const ShaderKeywordSet& requested)
{
    int shared = 0, extra = 0;
    for (int word = 0; word < 2; ++word)
    {
        shared += std::popcount(variant.bits[word] & requested.bits[word]);
        extra += std::popcount(variant.bits[word] & ~requested.bits[word]);
    }
    return shared - 16 * extra;
}

// ---- sub-program ----

SubProgram::SubProgram(const std::string& programText, GpuUsedNames* usedProperties)
    : m_Parameters(new GpuProgramParameters()), m_ProgramText(programText), m_UsedProperties(usedProperties)
{
    m_Channels.Reset();
}

SubProgram::~SubProgram()
{
    // No render thread exists in this system, so the device program and parameters are released
    // here rather than queued to the device's thread.
    // After the device is gone (shutdown order) the program is simply freed.
    if (m_GpuProgram != nullptr && HasGfxDevice())
        CurrentGfxDevice().DropGpuProgram(m_GpuProgram);
    else
        delete m_GpuProgram;
    delete m_Parameters;
}

void SubProgram::EnsureGpuProgram()
{
    // Without a device the text is kept and the program made when a pass first selects it.
    if (m_GpuProgram != nullptr || !HasGfxDevice())
        return;
    GpuProgramCreationRecord record;
    // The device fills our own parameter set and adds to our stored channel bindings; both are
    // taken back before the record frees its parts.
    record.parameters = m_Parameters;
    record.channels = &m_Channels;
    record.usedNames = m_UsedProperties;
    record.shaderName = m_ShaderName;
    m_GpuProgram = CurrentGfxDevice().MakeGpuProgram(m_ProgramText, record);
    // When the device put a set of its own into the record, its contents are copied over, so
    // m_Parameters stays the same object and references from GetParameters remain valid.
    if (record.parameters != m_Parameters)
    {
        *m_Parameters = *record.parameters;
        delete record.parameters;
    }
    record.parameters = nullptr;
    if (record.channels != &m_Channels)
    {
        m_Channels = *record.channels;
        delete record.channels;
    }
    record.channels = nullptr;
    // After a failed build the text stays, so a later call can try again. The swap gives up the
    // string's storage as well as its contents.
    if (m_GpuProgram != nullptr)
        std::string().swap(m_ProgramText);
}

// ---- variant cache ----

uint64_t VariantCache::Hash(const ShaderKeywordSet& key)
{
    // Only the first keyword word enters the hash. Sets that differ just in the second word start
    // at the same bucket, and Probe tells them apart by comparing whole keys.
    uint64_t h = key.bits[0] * 4097u + 0x7ED55D16u;
    h = h ^ (h >> 19) ^ 0xC761C23Cu;
    return h * 33u + 0x165667B1u;
}

// Answers the bucket that holds the key, or the empty one where it would go. The growing step
// visits every bucket of a power-of-two table: with 32 buckets and a start at 30 it tries 30, 31,
// 1, 4. The loop has no other exit, so the table must keep an empty bucket; Insert sees to that by
// staying under half full.
size_t VariantCache::Probe(const ShaderKeywordSet& key) const
{
    const size_t mask = m_Buckets.size() - 1;
    size_t bucket = Hash(key) & mask;
    for (size_t step = 1;; ++step)
    {
        const Bucket& b = m_Buckets[bucket];
        if (b.key == key || b.key == kEmptyVariantKey)
            return bucket;
        bucket = (bucket + step) & mask;
    }
}

bool VariantCache::Find(const ShaderKeywordSet& key, SubProgram** out) const
{
    const Bucket& b = m_Buckets[Probe(key)];
    // The second test is needed because a request equal to the empty key would match an unused
    // bucket and pass for a cached null.
    if (!(b.key == key) || key == kEmptyVariantKey)
        return false;
    *out = b.value;
    return true;
}

void VariantCache::Rehash(size_t bucketCount)
{
    // The old buckets move aside first, since Probe below must search the new table. Positions
    // depend on the mask, so each entry is placed anew; m_Count does not change.
    dynamic_array<Bucket> old(std::move(m_Buckets));
    m_Buckets = dynamic_array<Bucket>(kMemShader);
    m_Buckets.resize_initialized(bucketCount, Bucket{kEmptyVariantKey, nullptr}, false);
    for (const Bucket& b : old)
        if (!(b.key == kEmptyVariantKey))
            m_Buckets[Probe(b.key)] = b;
}

void VariantCache::Insert(const ShaderKeywordSet& key, SubProgram* value)
{
    // The empty key cannot be stored; such a request is simply searched each time.
    if (key == kEmptyVariantKey)
        return;
    size_t wanted = kMinVariantBuckets;
    // Keeps the table under half full after the insertion. The 15th entry still fits 32 buckets
    // (30 < 32); the 16th gives 32 >= 32 and moves to 64.
    while ((m_Count + 1) * 2 >= wanted)
        wanted *= 2;
    if (wanted != m_Buckets.size())
        Rehash(wanted);
    Bucket& b = m_Buckets[Probe(key)];
    if (b.key == kEmptyVariantKey)
        ++m_Count;
    // A null value is stored like any other, so a search that found nothing is not repeated.
    b = Bucket{key, value};
}

void VariantCache::Clear()
{
    m_Buckets.clear();
    // The buckets are refilled with the empty key rather than left at size zero, because Probe
    // needs at least one empty bucket. The constructor relies on this too.
    m_Buckets.resize_initialized(kMinVariantBuckets, Bucket{kEmptyVariantKey, nullptr}, false);
    m_Count = 0;
}

// ---- program ----

Program::Program(int subProgramCapacity, int kind) : m_Kind(kind)
{
    if (subProgramCapacity > 0)
    {
        m_SubPrograms.reserve(subProgramCapacity);
        m_KeywordSets.reserve(subProgramCapacity);
    }
}

Program* Program::Create(int subProgramCapacity, int kind)
{
    return OLVEX_NEW(Program, kMemShader)(subProgramCapacity, kind);
}

Program::~Program()
{
    for (SubProgram* sub : m_SubPrograms)
        delete sub;
}

void Program::AddSubProgram(SubProgram* sub)
{
    m_Filled = true;
    // Only a program that is already built can be refused here. A variant that still has just its
    // text is accepted and judged in FindSubProgram when first chosen.
    GpuProgram* gpu = sub->GetGpuProgram();
    if (gpu != nullptr && !gpu->IsSupported() && !IsNullDevice())
    {
        AddUnsupportedKeywordSet(sub->GetKeywords());
        delete sub;
        return;
    }
    // The two arrays run in parallel: index i names the same variant in both, so they must change
    // together.
    m_SubPrograms.push_back(sub);
    m_KeywordSets.push_back(sub->GetKeywords());
}

bool Program::IsUnsupported(const ShaderKeywordSet& keywords) const
{
    for (const ShaderKeywordSet& set : m_UnsupportedKeywordSets)
        if (set == keywords)
            return true;
    return false;
}

void Program::AddUnsupportedKeywordSet(const ShaderKeywordSet& keywords)
{
    if (!IsUnsupported(keywords))
        m_UnsupportedKeywordSets.push_back(keywords);
}

SubProgram* Program::ChooseBestVariant(const ShaderKeywordSet& requested) const
{
    SubProgram* best = nullptr;
    int bestScore = INT_MIN;
    for (size_t i = 0; i < m_SubPrograms.size(); ++i)
    {
        if (IsUnsupported(m_KeywordSets[i]))
            continue;
        const int score = ScoreVariant(m_KeywordSets[i], requested);
        // The strict comparison lets the variant added first win a tie. The result is null when no
        // variant is left to choose.
        if (best == nullptr || score > bestScore)
        {
            best = m_SubPrograms[i];
            bestScore = score;
        }
    }
    return best;
}

SubProgram* Program::FindSubProgram(const ShaderKeywordSet& requested, ShaderKeywordSet& resolved, int& status)
{
    status = kSubProgramFound;
    resolved = requested;
    if (m_GpuProgramId == -1 && m_SubPrograms.empty())
        return nullptr;

    SubProgram* cached = nullptr;
    if (m_VariantCache.Find(requested, &cached))
    {
        // A cached null is a valid answer, and `resolved` then stays equal to the request.
        if (cached != nullptr)
            resolved = cached->GetKeywords();
        return cached;
    }

    ++m_SearchCount;
    SubProgram* chosen = ChooseBestVariant(requested);
    if (chosen != nullptr)
    {
        resolved = chosen->GetKeywords();
        chosen->EnsureGpuProgram();
        GpuProgram* gpu = chosen->GetGpuProgram();
        // On the null device a missing or unsupported program is accepted and cached like a good
        // one.
        if ((gpu == nullptr || !gpu->IsSupported()) && !IsNullDevice())
        {
            // Not cached: the pass drops the variant and asks again.
            AddUnsupportedKeywordSet(requested);
            // Marking the variant's own set is what keeps ChooseBestVariant from picking it again,
            // as it may differ from the request. The returned variant still belongs to this
            // program.
            AddUnsupportedKeywordSet(resolved);
            status = kSubProgramUnsupported;
            m_Filled = true;
            return chosen;
        }
    }
    m_VariantCache.Insert(requested, chosen);
    return chosen;
}

void Program::RemoveVariants(const ShaderKeywordSet* sets, size_t count)
{
    // Cached entries may point at variants deleted below.
    m_VariantCache.Clear();
    for (size_t s = 0; s < count; ++s)
    {
        for (size_t i = 0; i < m_SubPrograms.size();)
        {
            if (!(m_KeywordSets[i] == sets[s]))
            {
                ++i;
                continue;
            }
            // The last variant fills the gap, so i stays put to test the one moved in. This
            // changes the order, which decides ties.
            delete m_SubPrograms[i];
            m_SubPrograms[i] = m_SubPrograms.back();
            m_KeywordSets[i] = m_KeywordSets.back();
            m_SubPrograms.pop_back();
            m_KeywordSets.pop_back();
        }
    }
}

// The flag describes the keyword sets at the time of this call; adding or removing variants does
// not refresh it.
void Program::UpdateShadowFlag()
{
    m_HasShadowVariants = false;
    for (const ShaderKeywordSet& set : m_KeywordSets)
        if (set.IsEnabled(kShadowsDepth) || set.IsEnabled(kShadowsScreen) || set.IsEnabled(kShadowsCube))
            m_HasShadowVariants = true;
}
} // namespace Tintlore
