#include "Platform/Foundation/BundleInfo.h"

#include "Platform/Foundation/PropertyListXml.h"
#include "Platform/Foundation/SystemFolders.h"
#include "Services/Logging/Logging.h"

#include <fstream>
#include <iterator>
#include <optional>

const char* const kBundleInfoFileName = "Info.plist";

namespace
{
// A property list larger than this is no information dictionary.
constexpr std::streamoff kMaxInfoBytes = 1 << 20;

std::optional<PlistValue>& Kept()
{
    static std::optional<PlistValue> info;
    return info;
}

PlistValue Load()
{
    const std::string bundle = MainBundlePath();
    if (bundle.empty())
        return PlistValue::MakeDictionary();
    const std::string path = bundle + "/Data/" + kBundleInfoFileName;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        return PlistValue::MakeDictionary();
    const std::streamoff size = file.tellg();
    if (size < 0 || size > kMaxInfoBytes)
    {
        OLVEX_ERROR("The bundle's %s is ignored: it is larger than %lld bytes", kBundleInfoFileName,
                    static_cast<long long>(kMaxInfoBytes));
        return PlistValue::MakeDictionary();
    }
    file.seekg(0);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    PlistValue value;
    std::string error;
    if (!ParsePropertyListXml(text, &value, &error))
    {
        OLVEX_ERROR("The bundle's %s is ignored: it is not a property list (%s)", kBundleInfoFileName, error.c_str());
        return PlistValue::MakeDictionary();
    }
    if (value.GetKind() != PlistValue::Kind::Dictionary)
    {
        OLVEX_ERROR("The bundle's %s is ignored: its root is not a dictionary", kBundleInfoFileName);
        return PlistValue::MakeDictionary();
    }
    return value;
}

// The value under the key when it is of the kind; an entry of another kind is reported by name.
const PlistValue* Typed(const char* key, PlistValue::Kind kind, const char* expected)
{
    const PlistValue* value = MainBundleInfo().Find(key);
    if (value == nullptr || value->GetKind() == kind)
        return value;
    OLVEX_ERROR("%s key %s is not %s; ignored", kBundleInfoFileName, key, expected);
    return nullptr;
}
} // namespace

const PlistValue& MainBundleInfo()
{
    if (!Kept())
        Kept() = Load();
    return *Kept();
}

const PlistValue* MainBundleInfoValue(const char* key) { return MainBundleInfo().Find(key); }

int64_t BundleInfoInteger(const char* key, int64_t fallback)
{
    const PlistValue* value = Typed(key, PlistValue::Kind::Number, "a number");
    return value != nullptr ? value->IntegerValue() : fallback;
}

std::string BundleInfoString(const char* key, const std::string& fallback)
{
    const PlistValue* value = Typed(key, PlistValue::Kind::String, "a string");
    return value != nullptr ? value->Text() : fallback;
}

bool BundleInfoBool(const char* key, bool fallback)
{
    const PlistValue* value = Typed(key, PlistValue::Kind::Number, "a boolean");
    return value != nullptr ? value->BoolValue() : fallback;
}

std::vector<std::string> BundleInfoStringArray(const char* key)
{
    std::vector<std::string> strings;
    const PlistValue* value = Typed(key, PlistValue::Kind::Array, "an array");
    if (value == nullptr)
        return strings;
    for (const PlistValue& element : value->Elements())
    {
        if (element.IsString())
            strings.push_back(element.Text());
        else
            OLVEX_ERROR("%s key %s has an entry that is not a string; it is ignored", kBundleInfoFileName, key);
    }
    return strings;
}

void ForgetMainBundleInfo() { Kept().reset(); }
