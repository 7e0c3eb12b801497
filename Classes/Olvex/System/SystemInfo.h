#pragma once
// The shell's answers about the device: identifiers, names, the hardware model, processor
// count, the device generation derived from the model, the screen density derived from the
// generation, and the rendering size a target-resolution setting asks for.
//
// Main thread only. Every query keeps its first usable answer for the rest of the process
// (texts as copies made once): a text once it exists, the processor count once above 0, the
// generation once not 0, the density once not negative. An unknown model therefore asks
// again on the next call. Texts the system cannot give are null.

// A UUID text naming this application on this machine (Platform/UIKit/Device.h).
const char* DeviceVendorIdentifier();
const char* DeviceName();
const char* DeviceSystemName();
const char* DeviceSystemVersion();
// The hardware model text ("hw.machine"; uname's machine on Linux, such as "x86_64").
const char* DeviceModelIdentifier();
int DeviceProcessorCount();
// The generation number of the model (DeviceGenerationForModel), 0 when unknown.
int DeviceGeneration();
// Dots per inch of the screen (DeviceDpiForGeneration), -1 when unknown.
float DeviceDpi();
// The vendor identifier (the platform level this shell runs on always has one).
const char* DeviceUniqueIdentifier();

// The table from model identifiers ("iPhone5,2", "iPad4,7", ...) to generations; 0 for a
// model of no known family.
int DeviceGenerationForModel(const char* model);
// Dots per inch by generation; -1 for an unknown one.
float DeviceDpiForGeneration(int generation);

// The rendering size for a target-resolution setting on a screen of that size in pixels;
// 0 x 0 means the native resolution.
void TargetRenderingResolution(int targetResolution, int generation, int screenWidth, int screenHeight,
                               int* width, int* height);

// Clears the start-up feature switches (gyroscope use); the process entry calls it once after
// registering the script modules.
void ClearStartupFeatureFlags();

// Asks the platform to open the URL (not available headless: reported, nothing opens).
void ShellOpenURL(const char* url);

// Tests: forget every kept answer, and make the model text the given one.
void ResetShellSystemInfo();
void SetDeviceModelIdentifierForTesting(const char* model);
