#pragma once

// The device's touch feedback. The desktop platforms offer none: every call does nothing, as a
// device without a vibration motor would. UI thread only.
namespace Haptics {

// The light tick that confirms a selection by touch.
void selectionClick();

} // namespace Haptics
