// Whole-file helpers over the C library.
#include "Game/UIToolkit/Core/ToolkitFiles.h"

#include "Platform/Corlib/System/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

namespace
{
// Reads, writes and deletes whole files through the C library, with failures of these three turned
// into an IOException carrying the system's text for the error number. The number must be taken
// before another library call can overwrite it, which is why it is passed in here.
[[noreturn]] void RaiseIO(const std::string& path, int error)
{
    rt::ThrowFormat(rt::ClassOf<sys::IOException>(), "%s: '%s'", std::strerror(error), path.c_str());
}

std::string PathOf(rt::String* path)
{
    if (path == nullptr)
        rt::ThrowNullReference();
    return rt::StringToUtf8(path);
}
} // namespace

bool ToolkitFiles::Exists(rt::String* path)
{
    struct stat info{};
    // A null path, a failed query and a directory all answer false; only regular files count.
    return path != nullptr && ::stat(rt::StringToUtf8(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

rt::Ref<rt::Array<uint8_t>> ToolkitFiles::ReadAllBytes(rt::String* path)
{
    const std::string name = PathOf(path);
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr)
        RaiseIO(name, errno);
    std::string content;
    char chunk[8192];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        content.append(chunk, got);
    // `fread` returns 0 both at the end of the file and on an error, and only the stream's error
    // flag tells them apart. It has to be read before the stream is closed.
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed)
        RaiseIO(name, error);
    rt::Ref<rt::Array<uint8_t>> bytes = rt::NewArray<uint8_t>(int32_t(content.size()));
    if (!content.empty())
        std::memcpy(bytes->Items(), content.data(), content.size());
    return bytes;
}

void ToolkitFiles::WriteAllBytes(rt::String* path, rt::Array<uint8_t>* bytes)
{
    const std::string name = PathOf(path);
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (file == nullptr)
        RaiseIO(name, errno);
    const size_t count = bytes != nullptr ? size_t(bytes->Length()) : 0;
    const bool written = count == 0 || std::fwrite(bytes->Items(), 1, count, file) == count;
    const int error = errno;
    // Buffered bytes may reach the file only at the close, so a full disk can show up here after a
    // successful `fwrite`. The close also runs after a failed write, which releases the stream
    // before the raise.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
        RaiseIO(name, written ? errno : error);
}

void ToolkitFiles::Delete(rt::String* path)
{
    const std::string name = PathOf(path);
    // A file that is already gone counts as deleted.
    if (std::remove(name.c_str()) != 0 && errno != ENOENT)
        RaiseIO(name, errno);
}
