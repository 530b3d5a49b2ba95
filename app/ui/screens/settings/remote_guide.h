#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// The drawing of a TV remote beside the key guide: a rounded body holding the ring with its OK
// disc, the Back and Home buttons and the play button. Decoration only: screen readers skip it.
// UI thread only.
class RemotePicture final : public QWidget
{
    Q_OBJECT
public:
    explicit RemotePicture(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// "Your remote in Luro": the keys of a TV remote beside the drawing of one, and "Got it". Back,
// a click outside or "Got it" close it. UI thread only.
class RemoteGuideDialog final : public OverlayBase
{
    Q_OBJECT
public:
    explicit RemoteGuideDialog(QWidget *parent = nullptr);

    // Shows the dialog over the context's page stack and completes when it has closed.
    static QCoro::Task<void> open(QWidget *context);

    QPushButton *gotIt() const { return m_gotIt; }
    void close();

    // A key line translated, then split at the translation's first ": ": the part up to and
    // including it bold, the rest muted; a line without it is plain.
    static QLabel *keyLine(const QString &english, QWidget *parent);

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }

private:
    QPushButton *m_gotIt;
};

// Shows the key guide over the context's page stack and completes when it has closed. Writes
// nothing.
QCoro::Task<void> showRemoteGuide(QWidget *context);
