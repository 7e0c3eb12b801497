// Interning shader property names that are already known: FastPropertyName::Init (ordered map
// under the table's lock) against a std::unordered_map<std::string, int> lookup of the same names.
// 300 names, built-ins among them, looked up in a seeded random order, 1,000 per iteration.

#include "Runtime/Device/FastPropertyName.h"
#include "bench/Ratios.h"

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// Compares two lookups of names that are all present beforehand. Names builds the strings, enters
// each in both tables and draws a fixed list of pointers; every benchmark walks that same list, so
// Empty accounts for the walk itself.
constexpr int kNames = 300;
constexpr int kLookups = 1000;

struct Names
{
    Names()
    {
        FastPropertyName::StaticInitialize();
        const char* const builtins[] = {"_Time", "_WorldToCamera", "black", "_ProjectionParams", "white"};
        for (const char* name : builtins)
            texts.push_back(name);
        // Continues after the five built-ins, from i = 5 (_Property39595) to i = 299
        // (_Property2367781), making 300 distinct names.
        for (int i = static_cast<int>(texts.size()); i < kNames; ++i)
            texts.push_back("_Property" + std::to_string(i * 7919));
        for (int i = 0; i < kNames; ++i)
        {
            map.emplace(texts[static_cast<size_t>(i)], i);
            // Interns the name now, so the timed Init calls find it and never insert.
            FastPropertyName::IndexOf(texts[static_cast<size_t>(i)].c_str());
        }
        std::mt19937 random(1234);
        std::uniform_int_distribution<int> pick(0, kNames - 1);
        // Stores pointers into texts, which must not grow or change afterwards: a reallocation
        // could leave them dangling. With 1,000 draws from 300 names, repeats are certain.
        for (int i = 0; i < kLookups; ++i)
            order.push_back(texts[static_cast<size_t>(pick(random))].c_str());
    }
    std::vector<std::string> texts;
    std::unordered_map<std::string, int> map;
    std::vector<const char*> order;
};

Names& Shared()
{
    static Names names;
    return names;
}

void Empty(benchmark::State& state)
{
    const Names& names = Shared();
    for (auto _ : state)
        for (const char* name : names.order)
            benchmark::DoNotOptimize(name);
}

void InternKnownNames(benchmark::State& state)
{
    const Names& names = Shared();
    for (auto _ : state)
        for (const char* name : names.order)
        {
            FastPropertyName property;
            property.Init(name);
            benchmark::DoNotOptimize(property.index);
        }
}

void UnorderedMapLookup(benchmark::State& state)
{
    const Names& names = Shared();
    for (auto _ : state)
        for (const char* name : names.order)
        {
            // The key is a std::string, so each find first builds a temporary from the pointer,
            // and that is part of the baseline's time.
            const auto found = names.map.find(name);
            // No end check is needed, since every name in order was put in the map.
            benchmark::DoNotOptimize(found->second);
        }
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(InternKnownNames);
BENCHMARK(UnorderedMapLookup);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / standard (time; at most 1 meets the target)",
                                {{"known-name interning", "InternKnownNames", "UnorderedMapLookup"}});
}
