#pragma once
// The digest the system's sha1sum gives for a text: the outside reference for SHA-1.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

inline std::string SystemSha1(const std::string& text)
{
    char path[] = "/tmp/sha1-test-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    FILE* pipe = popen((std::string("sha1sum ") + path).c_str(), "r");
    char digest[41] = {};
    const size_t read = pipe != nullptr ? fread(digest, 1, 40, pipe) : 0;
    if (pipe != nullptr)
        pclose(pipe);
    unlink(path);
    return std::string(digest, read);
}
