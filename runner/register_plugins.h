#pragma once

class ServiceRegistry;

// Registers the program's platform services with the application library, in this order: file
// chooser, secure storage, media engine, video output, link launcher, phone set-up network, update
// site (the last two reach beyond this machine). Called once before the root view is made, on the
// registry the program keeps for its whole run. UI thread only.
void registerPlugins(ServiceRegistry &services);
