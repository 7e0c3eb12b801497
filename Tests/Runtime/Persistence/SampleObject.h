#pragma once
// A serializable engine object for the serialization tests: any class id, one field of each
// stored form (primitives, string, array, a collected and a plain reference), and a switch that
// adds a field so two instances can differ in layout.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Persistence/ObjectCopies.h"

#include <memory>
#include <string>
#include <vector>

class SampleObject : public EditorExtension
{
public:
    SampleObject(int label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
    int ClassIDOfInstance() const override { return classID; }
    bool IsScriptInstance() const override { return scriptInstance; }
    void AwakeAfterLoad(int mode) override { awakeModes.push_back(mode); }
    void ResetToDefaults() override { ++resets; }
    OLVEX_DECLARE_SERIALIZE

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(scale, "m_Scale");
        transfer.Transfer(text, "m_Text");
        transfer.Transfer(values, "m_Values");
        transfer.Transfer(linked, "m_Linked", kCollectReferenceFlag);
        transfer.Transfer(loose, "m_Loose");
        if (withExtra)
            transfer.Transfer(extra, "m_Extra");
    }

    int classID = kClassID_TextAsset;
    bool scriptInstance = false;
    bool withExtra = false;
    int32_t count = 0;
    float scale = 0;
    std::string text;
    std::vector<int32_t> values;
    PPtr<Object> linked;
    PPtr<Object> loose;
    int32_t extra = 0;
    std::vector<int> awakeModes;
    int resets = 0;
};

// An older layout of the sample's class (stored as "TextAsset"): a narrower count, then the
// text; no scale, no references.
struct OlderSample
{
    int16_t count = 12;
    std::string text = "old";
    static const char* GetTypeString() { return "TextAsset"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(count, "m_Count");
        transfer.Transfer(text, "m_Text");
    }
};

// A sample with a new runtime id, in the object map; DestroyObjectNow frees it.
SampleObject* NewSample(int classID = kClassID_TextAsset);

struct SampleDeleter
{
    void operator()(SampleObject* sample) const { DestroyObjectNow(sample); }
};
using SampleHandle = std::unique_ptr<SampleObject, SampleDeleter>;
inline SampleHandle MakeSample(int classID = kClassID_TextAsset) { return SampleHandle(NewSample(classID)); }
