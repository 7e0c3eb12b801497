#pragma once
// Installs (and removes) what the object model and persistence ask of script behaviours: the
// component bridge, the script API's class services, the shell binder of loaded behaviours, their
// class names in file reports, the unused-asset script scan and the managed re-apply of driven
// rect-transform properties, the full managed collection of the clean-up after a single-mode
// scene load, and the player loop's managed network step (NetworkIdentity.PellicStaticUpdate, each
// frame when the scripting manager found it). Main thread, at class initialization and cleanup.

void InstallScriptBehaviourSeams();
void UninstallScriptBehaviourSeams();
