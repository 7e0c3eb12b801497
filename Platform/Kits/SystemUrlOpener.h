#pragma once
// SystemUrlOpener: the system's "can this application open that URL, then open it". Nothing on
// this machine takes URLs from the application, so by default every URL is refused; a test (or a
// desktop run that wants it) switches opening on, and opened URLs are then recorded, not sent
// anywhere. Main thread only.

#include <string>
#include <vector>

namespace SystemUrlOpener
{
bool CanOpen(const std::string& url);
// True when the URL was taken (CanOpen answered true).
bool Open(const std::string& url);

// Test-controlled path.
void SetOpensUrls(bool opens);
const std::vector<std::string>& OpenedUrls();
void Reset();
} // namespace SystemUrlOpener
