#pragma once
// Links and registers every script component of the game's screens, for a program that meets them
// only in its data (a scene stores them under their scripts): the client, the data writer and the
// play-through kit call it. It also installs the table controllers' links: their answer to "does
// table X exist" and the seat widgets they reach.
// Threads: any, before the scripting manager wakes (also before the runtime starts).

void PublishScreenClasses();

// What a program that runs the client does before the engine starts: publishes the toolkit's, the
// bootstrap's and the screens' classes (the data stores toolkit objects under their scripts) and
// installs the toolkit's answers to the game's widget calls.
void PublishClientProgramClasses();
