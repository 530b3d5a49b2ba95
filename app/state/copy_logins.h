#pragma once

#include "services/signin/copy_sign_in.h"

#include <QList>

class AppState;

// The sign-ins of this device that may be copied to another, in the order they are offered:
// none while saved accounts are locked; else the copyable saved accounts (the active one
// first), or the main sign-in alone, without a name, when there are none. UI thread only.
QList<CopyLogin> copyLoginsOf(const AppState &state);
