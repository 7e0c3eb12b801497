/*
 * Keeps one switch and one list for the whole process: Open appends a non-empty URL while the
 * switch is on, and a refused URL leaves no trace.
 */
#include "Platform/Kits/SystemUrlOpener.h"

namespace
{
bool g_Opens = false;
std::vector<std::string> g_Opened;
} // namespace

namespace SystemUrlOpener
{
bool CanOpen(const std::string& url) { return g_Opens && !url.empty(); }

bool Open(const std::string& url)
{
    if (!CanOpen(url))
        return false;
    g_Opened.push_back(url);
    return true;
}

void SetOpensUrls(bool opens) { g_Opens = opens; }
const std::vector<std::string>& OpenedUrls() { return g_Opened; }

void Reset()
{
    g_Opens = false;
    g_Opened.clear();
}
} // namespace SystemUrlOpener
