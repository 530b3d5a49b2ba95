#pragma once

// Registers the program's five platform services with the application library, in this order:
// file chooser, secure storage, media engine, video output, link launcher. Called once before the
// root view is made. UI thread only.
void registerPlugins();
