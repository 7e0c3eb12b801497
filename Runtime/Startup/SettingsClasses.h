#pragma once
// The settings, time and input managers publish their factories and class callbacks for the
// registration list. Start-up calls this before RegisterEngineClassCallbacks.

void PublishSettingsClasses();
