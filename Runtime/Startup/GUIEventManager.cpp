/*
 * Stores GUI events by value in a queue: QueueEvent appends a copy, and PopEvent assigns the front
 * record to the caller's and removes it. CopyCommandName makes every name copy with new[], which
 * the delete[] in the destructor, the assignment and SetCommandName relies on.
 */
#include "Runtime/Startup/GUIEventManager.h"

#include "Services/Utility/StartupShutdown.h"

#include <cstring>

namespace
{
char* CopyCommandName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const size_t length = std::strlen(name);
    // One byte more for the terminator, which the copy below includes: "Copy" takes 5 bytes.
    char* copy = new char[length + 1];
    std::memcpy(copy, name, length + 1);
    return copy;
}

StaticObject<GUIEventManager> s_GUIEventManager(kMemInput, 16);
StaticObjectRegistration s_GUIEventManagerRegistration(&s_GUIEventManager, "GUIEventManager", "",
                                                       kCreateAtStartup, 0);
} // namespace

GUIEventRecord::GUIEventRecord(const GUIEventRecord& other)
    : type(other.type), mousePosition{other.mousePosition[0], other.mousePosition[1]},
      delta{other.delta[0], other.delta[1]}, button(other.button), modifiers(other.modifiers),
      pressure(other.pressure), clickCount(other.clickCount), character(other.character), keyCode(other.keyCode),
      commandName(CopyCommandName(other.commandName))
{
}

GUIEventRecord& GUIEventRecord::operator=(const GUIEventRecord& other)
{
    if (this == &other)
        return *this;
    // Copied before the old name is freed, so a failed allocation leaves the record unchanged.
    char* name = CopyCommandName(other.commandName);
    delete[] commandName;
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    commandName = name;
    return *this;
}

GUIEventRecord::~GUIEventRecord()
{
    delete[] commandName;
}

void GUIEventRecord::SetCommandName(const char* name)
{
    // The copy comes first because name may point to this record's own command name.
    char* copy = CopyCommandName(name);
    delete[] commandName;
    commandName = copy;
}

void GUIEventManager::QueueEvent(const GUIEventRecord& record)
{
    if (record.type == kGUIEventNone || record.type == kGUIEventIgnored)
        return;
    m_Events.push_back(record);
}

bool GUIEventManager::PopEvent(GUIEventRecord& out)
{
    if (m_Events.empty())
        return false;
    // The assignment frees the name the caller's record held and gives it its own copy, so
    // removing the front record does not affect it.
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::RemoveEventAt(int index)
{
    // A bad index is ignored; otherwise the later events move up and keep their order.
    if (index < 0 || index >= GetEventCount())
        return;
    m_Events.erase(m_Events.begin() + index);
}

GUIEventManager* GUIEventManagerInstance()
{
    return s_GUIEventManager.Get();
}
