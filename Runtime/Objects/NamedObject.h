#pragma once
// NamedObject: the base of every asset class that carries a name.
// Threads: main thread only.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/CommonStrings.h"

#include <string>

// A name as the serializers see it: a string. Reads store it under the string label.
template <class TransferFunction>
void TransferSharedName(TransferFunction& transfer, SharedConstString& name, const char* fieldName, uint32_t metaFlags)
{
    std::string text(name.c_str());
    transfer.Transfer(text, fieldName, metaFlags);
    if (transfer.IsReading() && text != name.c_str())
        name.Assign(text.c_str(), kMemString);
}

class NamedObject : public EditorExtension
{
public:
    static constexpr int kClassID = kClassID_NamedObject;

    NamedObject(int memoryLabel, ObjectCreationMode mode) : EditorExtension(memoryLabel, mode) { m_Name.SetEmpty(); }

    const char* GetObjectName() const override { return m_Name.c_str(); }
    // An equal text changes nothing (and allocates nothing).
    void SetObjectName(const char* name) override;
    int ClassIDOfInstance() const override { return kClassID; }
    const SharedConstString& GetNameString() const { return m_Name; }

    OLVEX_DECLARE_SERIALIZE
    static const char* GetTypeString() { return "NamedObject"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        TransferSharedName(transfer, m_Name, "m_Name", 1);
    }

private:
    SharedConstString m_Name;
};
