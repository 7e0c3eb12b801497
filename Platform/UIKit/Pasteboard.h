#pragma once
// The system pasteboard: the text the platform shares between applications (the engine's GUI
// keeps its own copy buffer apart from it, Runtime/Objects/Managers/ApplicationFolders.h). While a desktop window is open (SdlWindow) it is the desktop's clipboard, so text copied in the
// client pastes elsewhere and back; otherwise (headless: tests, servers) it is a process-local
// string that never leaves the process.
// Threads: main thread only (the desktop clipboard is SDL's, which wants the video thread).
// Failures: a clipboard SDL cannot read gives the empty text; a refused write is ignored.

#include <string>

std::string PasteboardGetString();
void PasteboardSetString(const std::string& text);
// Whether the desktop clipboard backs the pasteboard now.
bool PasteboardIsDesktop();
// SdlWindow's part: a window that opened attaches the desktop clipboard, its end detaches it.
// Counted, so two windows keep it until both are gone.
void PasteboardAttachDesktop();
void PasteboardDetachDesktop();
