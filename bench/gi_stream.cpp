// A 4 MB GI data file read through OlvexGeoStream in elements of 4 to 64 bytes (a seeded mix, as
// the kit's readers ask for heads, counts and small records) against one read of the whole file
// into memory through the same file accessor. Target: ours at most 2 x the whole read. The floor
// is the stream's own plan done by hand: the file in 4,096-byte windows by pread, each element
// copied out of its window (one straddling two windows read directly).
#include "Runtime/Lighting/GI/GIFiles.h"
#include "Services/Files/FileAccessor.h"
#include "Services/Files/FileSystem.h"
#include "bench/Ratios.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr size_t kFileSize = 4u << 20;

struct GIFile
{
    GIFile()
    {
        if (!FileSystemRegistryExists())
            CreateFileSystemRegistry();
        char pattern[] = "/tmp/gi-stream-bench-XXXXXX";
        const int fd = mkstemp(pattern);
        path = pattern;
        std::mt19937 random(4242);
        std::vector<uint8_t> bytes(kFileSize);
        for (uint8_t& b : bytes)
            b = static_cast<uint8_t>(random());
        if (fd >= 0)
        {
            (void)!write(fd, bytes.data(), bytes.size());
            close(fd);
        }
        // Element sizes of 4 to 64 bytes, multiples of 4, until the file is covered.
        size_t covered = 0;
        while (covered < kFileSize)
        {
            const size_t size = 4 * (1 + random() % 16);
            const size_t take = std::min(size, kFileSize - covered);
            elements.push_back(take);
            covered += take;
        }
    }
    ~GIFile() { std::remove(path.c_str()); }
    std::string path;
    std::vector<size_t> elements;
};

GIFile& File()
{
    static GIFile file;
    return file;
}

void Empty(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::ClobberMemory();
}

void StreamInElements(benchmark::State& state)
{
    GIFile& file = File();
    std::vector<uint8_t> out(kFileSize);
    for (auto _ : state)
    {
        FileAccessor accessor;
        accessor.Open(file.path.c_str(), kFileRead, 0);
        OlvexGeoStream stream(accessor);
        uint8_t* at = out.data();
        for (size_t size : file.elements)
        {
            stream.Read(at, 4, size / 4);
            at += size;
        }
        benchmark::DoNotOptimize(out.data());
        accessor.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}

void WholeFileRead(benchmark::State& state)
{
    GIFile& file = File();
    std::vector<uint8_t> out(kFileSize);
    for (auto _ : state)
    {
        FileAccessor accessor;
        accessor.Open(file.path.c_str(), kFileRead, 0);
        uint64_t read = 0;
        accessor.ReadAt(0, kFileSize, out.data(), &read);
        benchmark::DoNotOptimize(out.data());
        accessor.Close();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
void WindowedPreadFloor(benchmark::State& state)
{
    GIFile& file = File();
    std::vector<uint8_t> out(kFileSize);
    uint8_t window[4096];
    for (auto _ : state)
    {
        const int fd = open(file.path.c_str(), O_RDONLY);
        uint8_t* at = out.data();
        size_t position = 0;
        size_t windowStart = 0;
        size_t windowFill = 0;
        for (size_t size : file.elements)
        {
            if (position < windowStart || position + size > windowStart + windowFill)
            {
                const size_t base = position - position % sizeof(window);
                if (position + size <= base + sizeof(window))
                {
                    const ssize_t got = pread(fd, window, sizeof(window), off_t(base));
                    windowStart = base;
                    windowFill = got > 0 ? size_t(got) : 0;
                }
            }
            if (position >= windowStart && position + size <= windowStart + windowFill)
                std::memcpy(at, window + (position - windowStart), size);
            else
                (void)!pread(fd, at, size, off_t(position));
            position += size;
            at += size;
        }
        benchmark::DoNotOptimize(out.data());
        close(fd);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kFileSize));
}
} // namespace

// Every time in nanoseconds: the ratios subtract the empty reference in its unit.
BENCHMARK(Empty);
BENCHMARK(StreamInElements);
BENCHMARK(WholeFileRead);
BENCHMARK(WindowedPreadFloor);

int main(int argc, char** argv)
{
    return bench::RunWithRatios(argc, argv, "Empty", "ours / baseline time",
                                {{"4 MB GI file in 4-64 byte elements (OlvexGeoStream / one whole read)",
                                  "StreamInElements", "WholeFileRead"},
                                 {"the same elements (OlvexGeoStream / 4,096-byte windows by hand)", "StreamInElements",
                                  "WindowedPreadFloor"}});
}
