/*
 * Gives each message a number, collects handlers per class, and works out which class receives
 * which message. The message table macro defines one global identifier per row, and a startup hook
 * gathers their addresses. CreateMessageRegistry numbers them by name; handlers and fallbacks are
 * registered next, and BuildMessageHandlerTable then lets classes inherit from their bases and
 * fills a bit table of supported pairs. Dispatch looks handlers up in that built table. The free
 * functions at the end share one registry.
 */
#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObjects/GameObject.h"
#include "Services/Logging/Logging.h"
#include "Services/Memory/MemoryRouter.h"
#include "Services/Utility/StartupShutdown.h"

#include <algorithm>
#include <cstring>
#include <string>

// The -1 is the message ID until NumberMessages assigns one.
#define OLVEX_MESSAGE_DEFINE_(name, type, options, scriptClass) \
    MessageIdentifier k##name = {#name, scriptClass, -1, type, options};
OLVEX_MESSAGE_TABLE(OLVEX_MESSAGE_DEFINE_)
#undef OLVEX_MESSAGE_DEFINE_

namespace
{
dynamic_array<MessageIdentifier*>* s_Identifiers = nullptr;
MessageHandlerTable* s_Registry = nullptr;

// Stores the addresses of the globals, not copies, so that NumberMessages can write the IDs back
// into them.
void CreateIdentifierList(void*)
{
    if (s_Identifiers == nullptr)
        s_Identifiers = OLVEX_NEW(dynamic_array<MessageIdentifier*>, kMemBaseObject)(kMemBaseObject);
#define OLVEX_MESSAGE_APPEND_(name, type, options, scriptClass) s_Identifiers->push_back(&k##name);
    OLVEX_MESSAGE_TABLE(OLVEX_MESSAGE_APPEND_)
#undef OLVEX_MESSAGE_APPEND_
}
void DestroyIdentifierList(void*)
{
    OLVEX_DELETE(s_Identifiers, kMemBaseObject);
    s_Identifiers = nullptr;
}
StartupShutdownHook s_IdentifierListHook(&CreateIdentifierList, &DestroyIdentifierList, 0);

// strcmp takes no null, so null is handled apart: two nulls are the same, null and a text are not.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return std::strcmp(a, b) == 0;
}
} // namespace

const dynamic_array<MessageIdentifier*>& GetMessageIdentifierList()
{
    static const dynamic_array<MessageIdentifier*> empty;
    return s_Identifiers != nullptr ? *s_Identifiers : empty;
}

// Orders by text rather than address, so equal names held at different addresses become one key.
bool MessageHandlerTable::NameLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

MessageHandlerTable::MessageHandlerTable() : m_Supported(kMemPermanent) {}

// IDs are positions in the strcmp order of the distinct names, starting at 0, so the order of
// definition does not matter: B, A, B gives A = 0 and B = 1. Identifiers marked kNotRegistered get
// no number.
void MessageHandlerTable::NumberMessages(const dynamic_array<MessageIdentifier*>& identifiers)
{
    std::map<const char*, MessageIdentifier*, NameLess> byName;
    for (MessageIdentifier* identifier : identifiers)
    {
        if ((identifier->options & kNotRegistered) != 0)
            continue;
        auto [it, inserted] = byName.emplace(identifier->name, identifier);
        if (inserted)
            continue;
        // Conflicts are only reported; numbering goes on with the first definition's parameter
        // type and options.
        const MessageIdentifier& first = *it->second;
        const std::string definitions = std::string("There are conflicting definitions of the message: ") +
                                        identifier->name +
                                        ". The parameter of one message has to be the same across all definitions "
                                        "of that message.";
        if (first.parameterType != identifier->parameterType)
            OLVEX_ERROR("%s", definitions.c_str());
        if (!SameText(first.scriptParameterClass, identifier->scriptParameterClass))
            OLVEX_ERROR("%s", definitions.c_str());
        if (first.options != identifier->options)
            OLVEX_ERROR("%s", (std::string("There are conflicting options of the message: ") + identifier->name).c_str());
    }

    m_Names.clear();
    m_Messages.clear();
    int index = 0;
    for (auto& [name, identifier] : byName)
    {
        m_Names.emplace(name, index);
        m_Messages.push_back(*identifier);
        m_Messages.back().messageID = index;
        ++index;
    }
    m_MessageCount = index;
    // m_Messages holds copies, so the IDs are written to the originals too, including repeated
    // definitions that did not enter byName.
    for (MessageIdentifier* identifier : identifiers)
    {
        auto found = m_Names.find(identifier->name);
        if (found != m_Names.end() && (identifier->options & kNotRegistered) == 0)
            identifier->messageID = found->second;
    }
}

int MessageHandlerTable::FindMessageID(const char* name) const
{
    auto found = m_Names.find(name);
    return found == m_Names.end() ? -1 : found->second;
}

// The first call looks up the largest component class ID and makes room for all components at
// once; a negative value means not looked up yet. The last ID returned is taken as the largest,
// which relies on ascending order. If it is 200, registering class 40 gives 201 entries.
void MessageHandlerTable::GrowRegistrations(int classID)
{
    if (m_LargestComponentClassID < 0)
    {
        dynamic_array<int> components;
        FindDerivedClasses(kClassID_Component, components, false);
        m_LargestComponentClassID = components.empty() ? 0 : components[components.size() - 1];
    }
    const size_t n = static_cast<size_t>(std::max(classID, m_LargestComponentClassID)) + 1;
    if (m_Registrations.size() < n)
        m_Registrations.resize(n);
}

// Needs a message that NumberMessages has numbered. A second handler for the same class and
// message replaces the first. Parameter type 0 declares none, and Build then skips its type check.
void MessageHandlerTable::RegisterHandler(int classID, MessageIdentifier& message, MessageHandlerFunction handler,
                                          int parameterType)
{
    OLVEX_ASSERT_MSG(message.messageID >= 0, "Handler for the unnumbered message %s", message.name);
    if (classID < 0 || message.messageID < 0)
        return;
    GrowRegistrations(classID);
    ClassMessageHandlers& entry = m_Registrations[classID];
    const size_t slots = static_cast<size_t>(message.messageID) + 1;
    // A class's arrays reach only as far as its messages need, so readers must compare the index
    // with the size first.
    if (entry.handlers.size() < slots)
    {
        entry.handlers.resize(slots, nullptr);
        entry.parameterTypes.resize(slots, 0);
    }
    entry.handlers[message.messageID] = handler;
    entry.parameterTypes[message.messageID] = parameterType;
}

void MessageHandlerTable::RegisterFallback(int classID, MessageHandlerFunction fallback, MessageReceiverQuery query)
{
    if (classID < 0)
        return;
    GrowRegistrations(classID);
    m_Registrations[classID].fallback = fallback;
    m_Registrations[classID].fallbackQuery = query;
}

// Call once all handlers are registered: the registrations are moved out at the end, and a later
// call would rebuild the table from only those made since.
void MessageHandlerTable::Build()
{
    dynamic_array<int> all;
    FindDerivedClasses(kClassID_Object, all, false);
    const size_t n = all.empty() ? 0 : static_cast<size_t>(all[all.size() - 1]) + 1;
    // Sizing comes before the loop because own and inherited refer into this array, and growing it
    // could move the elements.
    if (m_Registrations.size() < n)
        m_Registrations.resize(n);

    for (int c : all)
    {
        ClassMessageHandlers& own = m_Registrations[c];
        const ClassRegistration* record = FindClassRegistration(c);
        // Walks from the nearest base up and fills only empty slots, so the nearest handler wins,
        // whether or not that base was already merged. Object is left out, so nothing registered
        // for it is inherited.
        for (const ClassRegistration* a = record->base; a != nullptr && a->classID != kClassID_Object; a = a->base)
        {
            if (static_cast<size_t>(a->classID) >= m_Registrations.size())
                continue;
            const ClassMessageHandlers& inherited = m_Registrations[a->classID];
            if (own.handlers.size() < inherited.handlers.size())
            {
                own.handlers.resize(inherited.handlers.size(), nullptr);
                own.parameterTypes.resize(inherited.handlers.size(), 0);
            }
            for (size_t m = 0; m < inherited.handlers.size(); ++m)
                if (own.handlers[m] == nullptr && inherited.handlers[m] != nullptr)
                {
                    own.handlers[m] = inherited.handlers[m];
                    own.parameterTypes[m] = inherited.parameterTypes[m];
                }
            if (own.fallback == nullptr)
                own.fallback = inherited.fallback;
        }
    }

    m_Classes = std::move(m_Registrations);
    m_Registrations.clear();
    m_ClassCount = static_cast<int>(m_Classes.size());
    // One bit per pair, with the classes of a message side by side: with 3 classes, message 2 and
    // class 1 use bit 2 * 3 + 1 = 7.
    m_Supported.resize(static_cast<size_t>(m_ClassCount) * m_MessageCount);

    for (int c = 0; c < m_ClassCount; ++c)
    {
        const ClassMessageHandlers& entry = m_Classes[c];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const bool ownHandler = static_cast<size_t>(m) < entry.handlers.size() && entry.handlers[m] != nullptr;
            // The handlers include inherited ones by now. A fallback counts only for messages
            // marked kSendToScripts.
            const bool receiver =
                ownHandler || (entry.fallback != nullptr && (m_Messages[m].options & kSendToScripts) != 0);
            const int declared = static_cast<size_t>(m) < entry.parameterTypes.size() ? entry.parameterTypes[m] : 0;
            bool supported = receiver;
            if (receiver && declared != 0 && declared != m_Messages[m].parameterType)
            {
                OLVEX_ERROR("The message: %s in the class with classID: %d uses a parameter type that is different "
                            "from the message's parameter type: %d != %d.",
                            m_Messages[m].name, c, declared, m_Messages[m].parameterType);
                supported = false;
            }
            m_Supported.set(static_cast<size_t>(m) * m_ClassCount + c, supported);
        }
    }
}

// Overrides a single bit that Build computed; another Build overwrites it. Pairs outside the table
// are ignored.
void MessageHandlerTable::SetSupported(int classID, int messageID, bool supported)
{
    if (classID >= 0 && classID < m_ClassCount && messageID >= 0 && messageID < m_MessageCount)
        m_Supported.set(static_cast<size_t>(messageID) * m_ClassCount + classID, supported);
}

bool MessageHandlerTable::HasHandler(int classID, int messageID) const
{
    if (classID < 0 || classID >= m_ClassCount || messageID < 0)
        return false;
    const ClassMessageHandlers& entry = m_Classes[classID];
    return static_cast<size_t>(messageID) < entry.handlers.size() && entry.handlers[messageID] != nullptr;
}

// The specific handler goes before the fallback. Neither the supported bits nor kSendToScripts are
// consulted here, and the result may be null, so dispatch asks for a receiver first.
MessageHandlerFunction MessageHandlerTable::HandlerFor(int classID, int messageID) const
{
    if (classID < 0 || classID >= m_ClassCount)
        return nullptr;
    if (HasHandler(classID, messageID))
        return m_Classes[classID].handlers[messageID];
    return m_Classes[classID].fallback;
}

MessageReceiverQuery MessageHandlerTable::FallbackQueryFor(int classID) const
{
    if (classID < 0 || classID >= m_ClassCount)
        return nullptr;
    return m_Classes[classID].fallbackQuery;
}

// --- The process's registry --------------------------------------------------------------------

void CreateMessageRegistry()
{
    // A repeated call starts over with a new registry, dropping earlier handlers. Numbering
    // happens here because RegisterHandler refuses messages without an ID.
    DestroyMessageRegistry();
    s_Registry = new MessageHandlerTable(); // global new: label NewDelete
    s_Registry->NumberMessages(GetMessageIdentifierList());
}

void DestroyMessageRegistry()
{
    delete s_Registry;
    s_Registry = nullptr;
}

bool HasMessageRegistry() { return s_Registry != nullptr; }
// Call only while HasMessageRegistry is true.
MessageHandlerTable& GetMessageHandlerTable() { return *s_Registry; }

void RegisterMessageHandler(int classID, MessageIdentifier& message, MessageHandlerFunction handler,
                            int parameterType)
{
    OLVEX_ASSERT(s_Registry != nullptr);
    if (s_Registry != nullptr)
        s_Registry->RegisterHandler(classID, message, handler, parameterType);
}

void RegisterMessageFallback(int classID, MessageHandlerFunction fallback, MessageReceiverQuery query)
{
    OLVEX_ASSERT(s_Registry != nullptr);
    if (s_Registry != nullptr)
        s_Registry->RegisterFallback(classID, fallback, query);
}

void BuildMessageHandlerTable()
{
    OLVEX_ASSERT(s_Registry != nullptr);
    if (s_Registry != nullptr)
        s_Registry->Build();
}

// Does nothing without a registry or a receiver; component must not be null. The ID is passed on
// so that one fallback can tell messages apart.
void DispatchMessageToComponent(Component* component, const MessageIdentifier& message, MessageData& data)
{
    if (s_Registry == nullptr)
        return;
    const MessageHandlerTable& table = *s_Registry;
    const int classID = component->GetClassID();
    if (table.HasReceiver(classID, message.messageID))
        table.HandlerFor(classID, message.messageID)(component, message.messageID, data);
}
