/*
 * Copies the engine's device facts into static fields and reads or writes small files through
 * standard streams. The streaming methods are static and ask the engine for their folder on each
 * call, while ReadLine works from baseFolder, which get_Instance fills when it makes the single
 * store. ComponentInstaller calls Collect in Start and leaves a code in requestCode, which Update
 * acts on and resets.
 */
#include "Game/Screens/Core/DeviceInfo.h"

#include "Game/Net/GameUtil.h"
#include "Game/Net/NetManager.h"
#include "Game/Screens/ScreenSupport.h"
#include "Platform/Ravlet/Exception.h"
#include "Platform/Ravlet/Register.h"
#include "Runtime/EngineAPI/System/Application.h"
#include "Runtime/EngineAPI/System/DeviceClasses.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Turns a null name, line or engine folder into a null reference exception, so no path is built
// with a part missing.
std::string Utf8(const rt::Ref<rt::String>& text)
{
    if (!text)
        rt::ThrowNullReference();
    return rt::StringToUtf8(text.get());
}

std::string StreamingPath(const rt::Ref<rt::String>& name)
{
    return Utf8(OlvexEngine::Application::get_streamingAssetsPath()) + LocalFileStore::kStreamingSeparator + Utf8(name);
}

// The first line of an open text file without its line end; null for an empty file.
rt::Ref<rt::String> FirstLine(std::ifstream& in)
{
    std::string line;
    // getline fails when there is nothing to read, so an empty file gives null, but a file that
    // starts with a line end gives an empty string.
    if (!std::getline(in, line))
        return nullptr;
    // The callers open in binary mode, which keeps the carriage return: "abc\r\n" leaves getline
    // as "abc\r".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return rt::NewStringUtf8(line);
}
} // namespace

// ---- [Device] ----

void DeviceInfo::Collect()
{
    DeviceModel = OlvexEngine::SystemInfo::get_deviceModel();
    DeviceId = OlvexEngine::SystemInfo::get_deviceUniqueIdentifier();
    DeviceName = OlvexEngine::SystemInfo::get_deviceName();
    OperatingSystem = OlvexEngine::SystemInfo::get_operatingSystem();
}

rt::Ref<rt::String> DeviceInfo::PlatformName()
{
    return PlatformNameOf(OlvexEngine::Application::get_platform());
}

rt::Ref<rt::String> DeviceInfo::PlatformNameOf(int32_t platform)
{
    switch (platform)
    {
    case kIPhonePlatform:
        return rt::NewStringUtf8(kIosName);
    case kAndroidPlatform:
        return rt::NewStringUtf8(kAndroidName);
    default:
        return rt::NewStringUtf8(kOtherName);
    }
}

rt::Ref<rt::String> DeviceInfo::GetDataPath()
{
    // The field is assigned only after the path was built; if the engine has no path yet, Utf8
    // throws and the next call tries again.
    if (!DataPath)
        DataPath = rt::NewStringUtf8(Utf8(OlvexEngine::Application::get_dataPath()) + kDataPathSuffix);
    return DataPath;
}

// ---- [Files] ----

OLX_REGISTER(LocalFileStore, "", rt::kGameImageName)
{
}

rt::Ref<LocalFileStore> LocalFileStore::get_Instance()
{
    if (!Instance)
    {
        Instance = rt::New<LocalFileStore>();
        Instance->baseFolder = OlvexEngine::Application::get_persistentDataPath();
    }
    return Instance;
}

rt::Ref<rt::String> LocalFileStore::ReadStreamingLine(rt::Ref<rt::String> name)
{
    const std::string path = StreamingPath(name);
    std::error_code ignored;
    // With an error_code this test reports false instead of throwing, so a missing file, a folder
    // or an unreadable path all give null. A regular file that then fails to open raises the
    // exception below.
    if (!std::filesystem::is_regular_file(path, ignored))
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        rt::ThrowNew<sys::SystemException>(("could not read " + path).c_str());
    return FirstLine(in);
}

void LocalFileStore::WriteStreamingText(rt::Ref<rt::String> name, rt::Ref<rt::String> line, bool overwrite)
{
    const std::string path = StreamingPath(name);
    const std::string text = Utf8(line) + "\n";
    std::error_code ignored;
    const bool exists = std::filesystem::exists(path, ignored);
    // Appends only to an existing file when overwrite is false. After "1" and then an appended "2"
    // the file holds two lines, and ReadStreamingLine still returns "1".
    std::ofstream out(path, std::ios::binary | (exists && !overwrite ? std::ios::app : std::ios::trunc));
    out << text;
    // Closing comes before the check because buffered bytes may reach the disk only now; a failed
    // open or write shows in the stream state as well.
    out.close();
    if (!out)
        rt::ThrowNew<sys::SystemException>(("could not write " + path).c_str());
}

void LocalFileStore::WriteStreamingBytes(rt::Ref<rt::String> name, rt::Ref<rt::Array<uint8_t>> data, bool overwrite)
{
    // A null name, null data and a failed write all end in the handler below as one log line. The
    // caller returns normally and is not told.
    try
    {
        const std::string path = StreamingPath(name);
        if (!data)
            rt::ThrowNullReference();
        std::error_code ignored;
        // Append mode also creates a missing file, so truncation is needed only when there is
        // something to replace.
        const bool replace = overwrite && std::filesystem::exists(path, ignored);
        std::ofstream out(path, std::ios::binary | (replace ? std::ios::trunc : std::ios::app));
        out.write(reinterpret_cast<const char*>(data->Items()), data->Length());
        out.flush();
        out.close();
        if (!out)
            rt::ThrowNew<sys::SystemException>(("could not write " + path).c_str());
    }
    catch (rt::ManagedThrow& thrown)
    {
        rt::Ref<rt::String> message = thrown.get()->get_Message();
        GameLog::Log(rt::NewStringUtf8(std::string(kBytesFailedPrefix) +
                                       (message ? rt::StringToUtf8(message.get()) : std::string())));
    }
}

rt::Ref<rt::String> LocalFileStore::ReadLine(rt::Ref<rt::String> name)
{
    if (!baseFolder || !name)
        return nullptr;
    // Unlike ReadStreamingLine, a file that exists but cannot be opened gives null here, not an
    // exception.
    std::ifstream in(Utf8(baseFolder) + kBaseSeparator + Utf8(name), std::ios::binary);
    if (!in)
        return nullptr;
    return FirstLine(in);
}

// ---- [Installer] ----

OLX_REGISTER(ComponentInstaller, "", rt::kGameImageName)
{
    c.field("requestCode", &ComponentInstaller::requestCode, rt::Public);
    c.method("Start", &ComponentInstaller::Start);
    c.method("Update", &ComponentInstaller::Update);
}

void ComponentInstaller::Start()
{
    DeviceInfo::Collect();
    // Makes the first Update after Start install the manager; a code set through Request before
    // Start is replaced.
    requestCode = kAddComponent;
}

void ComponentInstaller::Update()
{
    if (requestCode == kAddComponent)
    {
        GameLog::Log(rt::NewStringUtf8(kAddLine));
        rt::Ref<OlvexEngine::GameObject> go = get_gameObject();
        // A repeated request finds the existing component and adds no second one, though its log
        // line is still written.
        if (!OlvexEngine::Object::op_Implicit(go->GetComponent<NetManager>().get()))
            go->AddComponent<NetManager>();
    }
    else if (requestCode == kLogOnly)
        GameLog::Log(rt::NewStringUtf8(kLogLine));
    else
        return;
    // Clears the code so that each request is served once and not on every frame. An unknown code
    // returns earlier and stays set without effect.
    requestCode = kNothing;
}
