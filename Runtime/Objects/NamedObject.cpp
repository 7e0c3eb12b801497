/*
 * Compares the new name by content, then stores a differing one under the object's own memory
 * label.
 */
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ConvertingRead.h"

#include <cstring>

void NamedObject::SetObjectName(const char* name)
{
    if (std::strcmp(name, m_Name.c_str()) == 0)
        return;
    m_Name.Assign(name, MemoryLabelOf());
}

OLVEX_IMPLEMENT_SERIALIZE(NamedObject)
