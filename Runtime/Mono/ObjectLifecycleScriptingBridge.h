// The scripting bridge's answers to what adding, destroying and collecting objects ask of the
// scripting layer: scripts and their classes, script components, managed wrappers. Installed
// while the script runtime serves the object model. Main thread only.
#pragma once

// Installs the bridge's implementation (once; a second call keeps the first).
void InstallObjectLifecycleScripting();
// Restores the object model's default (no scripts).
void UninstallObjectLifecycleScripting();
