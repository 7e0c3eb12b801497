#pragma once
// URL: the parts of an absolute URL text the application needs (scheme, the rest, query).
// Plain value; any thread. A text without "scheme:" is not a URL and parses to nothing.

#include <optional>
#include <string>

struct URL
{
    std::string absoluteString;
    std::string scheme;
    // The text after "?" up to "#"; no value when there is no "?" (an empty one is "").
    std::optional<std::string> query;

    static std::optional<URL> Parse(const std::string& text);
    // The URL without its query and fragment: safe to log when the query carries secrets.
    std::string WithoutQuery() const;
};
