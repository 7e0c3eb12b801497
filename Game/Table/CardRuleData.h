#pragma once
// The configured tables of the card rules: 23 display names and 23 sprite names (the same for every
// game kind), the flagged-sprite prefix, and for each of the four game kinds its rule name, its
// deck table and its seat table. They come from one text resource that the data writer stores
// (ContentNames::kCardRulesResource) and are read once, on the first use of any rule set.
//
// The text is comma-separated rows, each led by its key (quoted cells as TextAssetReader reads
// them):
//   names,<23 texts>            sprites,<23 texts>           flagged,<prefix>
//   rule,<kind>,<name>          deck,<kind>,<codes...>      seats,<kind>,<n>,<n x n view positions>
// Every row is checked where it enters: 23 names and sprites, the four kinds each with a rule name,
// a deck of kDeckSize(kind) card codes and an n x n seat table of view positions 1..n (n = 8 for
// kind 10, else 3). A text that breaks any of that is refused as a whole with a warning naming the
// row; the rule sets then work with empty tables (names raise index errors, sprites are empty).
// Threads: main thread only; the loaded tables live for the process.
#include <cstdint>

#include "Platform/Corlib/System/Encoding.h"
#include "Platform/Corlib/System/Strings.h"
#include "Platform/Ravlet/Array.h"
#include "Platform/Ravlet/Delegate.h"

#include <string>

using IntArray = rt::Array<int32_t>;
using IntMatrix = rt::Array<rt::Ref<IntArray>>;

class CardRuleData : public rt::Object
{
    OLX_CLASS(CardRuleData, rt::Object)

public:
    static constexpr int32_t kValueCount = 23;
    // The four game kinds with rule sets, in the order of the per-kind arrays below.
    static constexpr int32_t kKinds[4] = {3001, 333, 301, 10};

    rt::Ref<sys::StringArray> CardNames;
    rt::Ref<sys::StringArray> SpriteNames;
    rt::Ref<rt::String> FlaggedPrefix;
    rt::Ref<sys::StringArray> RuleNames;         // by kind, in kKinds order
    rt::Ref<rt::Array<rt::Ref<IntArray>>> Decks; // by kind
    rt::Ref<rt::Array<rt::Ref<IntMatrix>>> Seats;  // by kind: rows of view positions

    // The position of `kind` in kKinds, or -1.
    static int32_t KindSlot(int32_t kind);
    static constexpr int32_t DeckSizeOf(int32_t kind) { return kind == 301 ? 112 : 110; }
    static constexpr int32_t SeatCountOf(int32_t kind) { return kind == 10 ? 8 : 3; }

    // Reads the tables from the text's bytes (UTF-8). Null with `error` naming the row on any fault.
    static rt::Ref<CardRuleData> Parse(rt::Ref<sys::ByteArray> bytes, std::string* error);
    // Tables that hold nothing: what the rule sets use when the resource is missing or damaged.
    static rt::Ref<CardRuleData> Empty();

    // Reads the tables: the bytes come from `Loader` when set (tests), else from the text resource.
    // A missing or damaged text is reported as a warning and gives Empty().
    static rt::Ref<CardRuleData> Load();
    // The process's tables, loaded on the first call.
    static rt::Ref<CardRuleData> Shared();
    using BytesLoader = rt::Delegate<rt::Ref<sys::ByteArray>()>;
    static inline rt::Ref<BytesLoader> Loader;

private:
    static inline rt::Ref<CardRuleData> shared_;
};
