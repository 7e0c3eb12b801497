#pragma once
// The common design of the four table controllers. So far it holds what every controller carries
// for diagnostics: texts of a card code, a value index and a claimed-hand record. No table flow
// depends on them; a card that cannot be named gives the empty text.
// Threads: main thread only.
#include <cstdint>

#include "Game/Net/TableRecords.h"
#include "Runtime/EngineAPI/EngineObjects.h"

class TableController : public OlvexEngine::ScriptBehaviour
{
    OLX_CLASS(TableController, OlvexEngine::ScriptBehaviour)

public:
    // "<code>,<value index>,<name>;" - the empty text for code 0 or any failure on the way.
    static rt::Ref<rt::String> CardDebugText(int32_t code);
    static rt::Ref<rt::String> IndexDebugText(int32_t index);
    // One labelled line each for the meld values, the claimed card, the meld variants, the two
    // numbers, the meld kinds and the loose cards. A null record raises NullReferenceException.
    static rt::Ref<rt::String> HandStateDebugText(rt::Ref<TableBlock29> record);

    static constexpr const char* kFieldSeparator = ",";
    static constexpr const char* kItemEnd = ";";
    static constexpr const char* kLineEnd = "\n";
    static constexpr const char* kHandStateLabels[7] = {"meld values: ", "claimed card: ", "meld variants: ",
                                                        "number A: ",    "number B: ",     "meld kinds: ",
                                                        "loose cards: "};
};
