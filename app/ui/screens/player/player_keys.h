#pragma once

class PlayerChrome;
class PlayerCore;
class QKeyEvent;

// The player page's key map: every key in every state of the page, channel zapping, channel
// number entry and the Escape and Back chain. UI thread only.
class PlayerKeys
{
public:
    enum class Outcome {
        passed,       // not taken: the application's keys get it (focus moves, activation)
        handled,
        focusPlay,    // taken; the play button takes the focus after the next frame
        close,        // taken; the page closes
    };

    PlayerKeys(PlayerCore &core, PlayerChrome &chrome) : m_core(core), m_chrome(chrome) {}

    // Key-down and repeat events only; key-up events are passed on. Right to left, where the
    // mini guide stands at the right and the progress bar runs leftwards, Left and Right swap
    // their parts (Right opens the guide, Left seeks forward).
    Outcome handle(const QKeyEvent &event, bool rightToLeft = false);

private:
    PlayerCore &m_core;
    PlayerChrome &m_chrome;
};
