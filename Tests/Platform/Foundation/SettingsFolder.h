#pragma once
// A preferences folder of the test's own for one scope, with the given settings file text (null:
// no settings file), and the environment of that scope for the OLVEX_<NAME> variables.

#include "Platform/Foundation/SystemFolders.h"
#include "Tests/Platform/Foundation/ScopedEnvironment.h"
#include "Tests/Services/Files/FileTestFolder.h"

#include <sys/stat.h>

struct SettingsFolder
{
    explicit SettingsFolder(const char* text)
    {
        environment.Set("XDG_CONFIG_HOME", folder.Path().c_str());
        if (text == nullptr)
            return;
        mkdir((folder / ApplicationFolderName()).c_str(), 0700);
        folder.Write(ApplicationFolderName() + "/settings.conf", text);
    }
    FileTestFolder folder;
    ScopedEnvironment environment;
};
