/*
 * Splits a URL text into scheme and query by searching for delimiters, without decoding or
 * checking the rest; the full text is kept, and WithoutQuery cuts it on demand.
 */
#include "Platform/Foundation/URL.h"

#include <cctype>

std::optional<URL> URL::Parse(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || !isalpha((unsigned char)text[0]))
        return std::nullopt;
    for (size_t i = 1; i < colon; ++i)
    {
        const char c = text[i];
        if (!isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    URL url;
    url.absoluteString = text;
    url.scheme = text.substr(0, colon);
    const size_t hash = text.find('#');
    const size_t question = text.find('?');
    // A '?' behind the '#' belongs to the fragment. Without a '#', hash is npos, the largest
    // size_t, so the comparison still holds: "a:b?x#y" gives "x".
    if (question != std::string::npos && question < hash)
        url.query = text.substr(question + 1, hash == std::string::npos ? std::string::npos : hash - question - 1);
    return url;
}

std::string URL::WithoutQuery() const
{
    const size_t cut = absoluteString.find_first_of("?#");
    return absoluteString.substr(0, cut);
}
