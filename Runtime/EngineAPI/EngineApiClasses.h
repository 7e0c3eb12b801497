#pragma once
// Builds the class records of the managed API, so a program that calls none of its members yet
// still links them and finds them by name (the engine raises OlvexException by name).
// Threads: main thread, at start-up.

void PublishEngineApiClasses();
