#pragma once
// Links and registers every script component of the game's screens, for a program that meets them
// only in its data (the client and the data writer call it before the engine starts).
void PublishScreenClasses();
