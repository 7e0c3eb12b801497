/*
 * The old values sit in a map until the destructor sets or unsets them again. Nested scopes on one
 * variable unwind correctly when the inner one ends first.
 */
#pragma once
// Sets environment variables for one scope and puts the old values back afterwards.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

class ScopedEnvironment
{
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

    // A null value unsets the variable.
    void Set(const char* name, const char* value)
    {
        // Only the first Set of a name saves; a later one would record this scope's own value.
        if (m_Saved.find(name) == m_Saved.end())
        {
            const char* old = getenv(name);
            // Copied, because setenv may invalidate the pointer from getenv.
            m_Saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_Saved)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> m_Saved;
};
