#pragma once
// The classes of the areas that link after start-up: start-up reaches them only through its
// services, so the shell hands it this one publication of them all.

void PublishEngineAreaClasses();
