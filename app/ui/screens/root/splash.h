#pragma once

#include "ui/kit/widgets/wordmark.h"

#include <QWidget>

// The start-up picture while the boot runs: the mark centred on the background. UI thread only.
class Splash final : public QWidget
{
    Q_OBJECT
public:
    explicit Splash(QWidget *parent = nullptr);
    Wordmark *mark() const { return m_mark; }

private:
    Wordmark *m_mark;
};
