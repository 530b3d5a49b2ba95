#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// "Subtitles from a web address": one text field with the focus at once, "Load" and "Cancel".
// UI thread only.
namespace SubtitleAddressDialog {

// The typed text when the field was submitted or "Load" pressed; none on "Cancel" or Back.
QCoro::Task<std::optional<QString>> ask(QWidget *context);

} // namespace SubtitleAddressDialog
