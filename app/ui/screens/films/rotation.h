#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QVariantAnimation;
class Timers;

// The area of a rotating banner: one view at a time, filling it, made for a key. A new key
// replaces the view, the old one fading out above it over the fade time (its last picture, so
// that only the new view is live); the same key keeps the view and its state. The area itself
// never takes the focus and tells whether the focus is inside the view shown. UI thread only.
class FadeStage final : public QWidget
{
    Q_OBJECT
public:
    explicit FadeStage(std::chrono::milliseconds fade, QWidget *parent = nullptr);
    ~FadeStage() override;

    // Shows the view of the key, made by make in this area when the key is not the one shown.
    void show(const QString &key, const std::function<QWidget *(QWidget *parent)> &make);
    QWidget *current() const { return m_current; }
    const QString &key() const { return m_key; }

    bool fading() const;
    // The fades started so far.
    int fades() const { return m_fades; }
    bool focusInside() const { return m_focusInside; }

Q_SIGNALS:
    void focusInsideChanged(bool inside);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Cover;

    void onFocusChanged(QWidget *now);

    const std::chrono::milliseconds m_fade;
    QPointer<QWidget> m_current;
    QString m_key;
    Cover *m_cover;
    QVariantAnimation *m_anim;
    int m_fades = 0;
    bool m_focusInside = false;
};

// Ticks every period on the state's timers from its making until it goes.
class StepTicker final : public QObject
{
    Q_OBJECT
public:
    StepTicker(Timers &timers, std::chrono::milliseconds period, QObject *parent);

Q_SIGNALS:
    void tick();

private:
    QCoro::Task<void> run(Timers &timers, std::chrono::milliseconds period);
};
