#pragma once

#include <QCoro/QCoroTask>

class QWidget;

// How the film-and-series step is opened: right after a first sign-in (no way back), or from the
// sign-in page's media-server button (a library alone), or neither (from the shell).
struct FilmStepFlags
{
    bool afterSignIn = false;
    bool libraryOnly = false;
};

// Pushes the film-and-series step over the page stack of the context and waits until it is
// closed; true when it answered that a source was set up. False at once without a page stack.
QCoro::Task<bool> openFilmStep(QWidget *context, FilmStepFlags flags);
