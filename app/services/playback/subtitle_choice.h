#pragma once

#include "platform/media/media_engine.h"

#include <QList>
#include <QString>

#include <optional>

// The text of a track row: "Off" for "no"; else the title and the language in capitals joined
// by " · "; "Track {0}" with the id when there is neither. Not translated.
QString trackLabel(const QString &id, const QString &title, const QString &language);

// The subtitle track to switch on by itself for an interface language: among the text tracks
// (picture subtitles show nothing here), the first in the language or its three-letter codes,
// else the first; none without a text track.
std::optional<MediaTrack> pickSubtitle(const QList<MediaTrack> &tracks, const QString &language);

// The subtitle delay on its quarter-second grid (no bounds).
double subtitleDelayStep(double seconds);
// "In time"; else "0.25 s later", "0.5 s later", "1.0 s earlier" (two decimals, one trailing
// zero dropped). Translated.
QString subtitleDelayWords(double seconds);

// The device's sound timing: (value + step) on a 0.05 s grid, halves away from zero, -2..2.
double soundTimingStep(double value, double step);
// "In time"; else "0.05 s later" or "0.10 s earlier". Translated.
QString soundTimingWords(double seconds);

// The text of a playback speed chip: "Normal" for 1, else "0.5×", "2×" (untranslated number).
QString speedLabel(double rate);
