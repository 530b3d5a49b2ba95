#pragma once

#include "ui/kit/widgets/icon_glyph.h"

#include <QString>
#include <QWidget>

#include <array>

class PageButton;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// One step of the phone set-up guide: its title, text (English, translated when shown) and icon.
struct PhoneSetupStep
{
    const char *title;
    const char *text;
    const char *icon;
};

// The seven-step picture guide to setting the TV up from a phone: the step's title, text and
// illustration, "Step n of 7" and a progress bar, Back and Next (Done on the last step), the
// video guide, and Close. Back (the key) or Close leaves it; it starts at step 1 each time it
// opens. UI thread only.
class PhoneSetupGuideScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSteps = 7;
    static const std::array<PhoneSetupStep, kSteps> &steps();

    explicit PhoneSetupGuideScreen(QWidget *parent = nullptr);

    int step() const { return m_step; }
    // The next step, or closes the guide on the last one.
    void next();
    void back();
    // Closes the guide when it is the top page.
    void leave();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showStep(int step);
    QWidget *illustration(int step, const Glyph &icon);
    void openVideo();

    int m_step = 0;
    QLabel *m_counter;
    QWidget *m_progress;
    QScrollArea *m_scroll;
    PageButton *m_back;
    PageButton *m_next;
};
