// The managed API's internal-call binding after its first call: one load of the wrapper's slot and
// one indirect call, against a direct call of the same native through a function pointer.

#include <benchmark/benchmark.h>

#include "Platform/Ravlet/Ravlet.h"
#include "Runtime/EngineAPI/Calls/ScreenCalls.h"
#include "Runtime/EngineAPI/System/Screen.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "bench/Ratios.h"

namespace
{
int32_t s_Width = 640;
__attribute__((noinline)) int32_t NativeWidth()
{
    benchmark::ClobberMemory();
    return s_Width;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void WrapperCall(benchmark::State& state)
{
    rt::StartRuntime();
    RegisterInternalCall(screen_calls::GetWidth, &NativeWidth);
    OlvexEngine::Screen::get_width(); // resolves the slot once
    for (auto _ : state)
        benchmark::DoNotOptimize(OlvexEngine::Screen::get_width());
}

void DirectPointerCall(benchmark::State& state)
{
    int32_t (*volatile function)() = &NativeWidth;
    for (auto _ : state)
        benchmark::DoNotOptimize(function());
}
} // namespace

BENCHMARK(Empty);
BENCHMARK(WrapperCall);
BENCHMARK(DirectPointerCall);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "wrapper / direct pointer",
                                {{"Screen.width after its first call", "WrapperCall", "DirectPointerCall"}});
}
