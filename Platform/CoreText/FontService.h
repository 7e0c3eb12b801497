#pragma once
// The operating system's font service: which font families and styles are installed, in which
// files, and which families the platform falls back to for characters a font lacks.
//
// On Linux the installed fonts are the font files under the service's folders (default
// /usr/share/fonts), read once with FreeType on first use: every scalable face of every file
// gives one description. The platform's own family names (those its fallback list names, and
// the common Latin families) resolve through an alias table to installed families; the CJK
// families resolve to the installed CJK fonts. A family that is neither installed nor aliased
// is not found: the answer is an empty description, never a made-up file.
//
// Threads: main thread only. Failures: unreadable folders and files are skipped.

#include <string>
#include <vector>

namespace CoreText
{
struct OSFontDescription
{
    std::string fontName;   // "Family Style"
    std::string familyName;
    std::string styleName;
    std::string filePath;
    bool bold = false;
    bool italic = false;
};

// The best face of a family (an alias resolved first): the exact style, else the regular face,
// else any face of the family. All fields empty when the family is unknown.
OSFontDescription FindOSFont(const std::string& familyName, bool bold, bool italic);
// Every installed face, in file order.
std::vector<OSFontDescription> EnumerateOSFonts();
// The platform's fallback family names, in the order the platform tries them.
const std::vector<std::string>& PlatformFallbackFontNames();

// Replaces the folders searched (the next query rescans); tests point it at a chosen set.
void SetFontFolders(const std::vector<std::string>& folders);
// Number of FindOSFont calls since the last reset: what callers that remember answers save.
int FindOSFontCallCount();
void ResetFindOSFontCallCount();
} // namespace CoreText
