// Replays saved inputs through a fuzz target's entry function, without libFuzzer: every file
// named on the command line, and every file of every folder named there (in name order), is read
// into a buffer of exactly its size and handed to LLVMFuzzerTestOneInput once. The sanitizers of
// the build watch each call; a target that aborts ends the run with that input printed last.
//
// A target may also define OlvexFuzzWriteSeeds(folder): then `--write-seeds <folder>` writes its
// seed corpus there instead (the seeds are made by the engine's own writers, not kept by hand).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));
extern "C" int OlvexFuzzWriteSeeds(const char* folder) __attribute__((weak));

namespace
{
namespace fs = std::filesystem;

// Inputs beyond this are not replayed: a corpus of small files is the point, and a stray large
// file in a folder should say so rather than slow every run.
constexpr std::uintmax_t kMaxInputBytes = 1u << 20;

bool ReplayFile(const fs::path& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > kMaxInputBytes)
    {
        std::fprintf(stderr, "replay: %s: %s\n", path.c_str(), error ? error.message().c_str() : "larger than 1 MiB");
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    // Exactly the input's size on the heap, so a read one byte past it is a sanitizer report.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size == 0 ? 1 : size]);
    if (!in.read(reinterpret_cast<char*>(bytes.get()), static_cast<std::streamsize>(size)))
    {
        std::fprintf(stderr, "replay: %s: cannot be read\n", path.c_str());
        return false;
    }
    std::printf("replay: %s (%ju bytes)\n", path.c_str(), size);
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(size == 0 ? nullptr : bytes.get(), static_cast<size_t>(size));
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-seeds") == 0)
    {
        if (OlvexFuzzWriteSeeds == nullptr)
        {
            std::fprintf(stderr, "replay: this target writes no seeds\n");
            return 2;
        }
        return OlvexFuzzWriteSeeds(argv[2]);
    }
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <input file or folder>... | --write-seeds <folder>\n", argv[0]);
        return 2;
    }
    if (LLVMFuzzerInitialize != nullptr)
        LLVMFuzzerInitialize(&argc, &argv);

    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
    {
        const fs::path named(argv[i]);
        std::error_code error;
        if (fs::is_directory(named, error))
        {
            std::vector<fs::path> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(named, error))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        }
        else if (fs::is_regular_file(named, error))
            inputs.push_back(named);
        else
        {
            // A corpus that went missing must not pass as an empty run.
            std::fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
            return 1;
        }
    }
    if (inputs.empty())
    {
        std::fprintf(stderr, "replay: no inputs found\n");
        return 1;
    }
    int failed = 0;
    for (const fs::path& input : inputs)
        failed += ReplayFile(input) ? 0 : 1;
    std::printf("replay: %zu inputs replayed, %d unreadable\n", inputs.size() - size_t(failed), failed);
    return failed == 0 ? 0 : 1;
}
