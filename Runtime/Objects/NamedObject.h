#pragma once
// NamedObject: the base of every asset class that carries a name.
// Threads: main thread only.

#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/CommonStrings.h"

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

private:
    SharedConstString m_Name;
};
