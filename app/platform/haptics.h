#pragma once

// The short haptic click a touch device gives when a control is used. This platform has no
// vibration motor to drive, so the click does nothing. A page that clicks can be given its own
// (tests count clicks through a subclass). UI thread only.
class Haptics
{
public:
    virtual ~Haptics() = default;
    virtual void selectionClick() {}
};
