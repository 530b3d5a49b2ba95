#pragma once

#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

// A modal dialog of the player drawn inside the window over the playing picture: a scrim, a
// panel of a given width on the scheme's surface colour with a title and a scrolling body.
// Up and Down (and Left and Right) move the focus through the body in its order, Back or a
// click outside closes it with none. UI thread only.
class PlayerDialog : public OverlayBase
{
    Q_OBJECT
public:
    // width in design units (times the interface scale).
    PlayerDialog(const QString &title, double width, QWidget *parent = nullptr);

    QVBoxLayout *body() const { return m_body; }
    QWidget *bodyWidget() const { return m_bodyWidget; }
    // Closes with the result (once).
    void finish(std::optional<int> result);
    bool finished() const { return isDismissed(); }

    // Shows the dialog over the context's page and waits for its result; first takes the focus.
    // The dialog closes with none when the context goes.
    static QCoro::Task<std::optional<int>> run(PlayerDialog *dialog, QWidget *context, QWidget *first = nullptr);
    // Closes with none every dialog still open over the context (its page is closing).
    static void dismissOver(QWidget *context);

Q_SIGNALS:
    void closed(std::optional<int> result);

protected:
    void cancel() override { finish(std::nullopt); }
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPanel();

    QPointer<QWidget> m_context;
    QScrollArea *m_scroll;
    QWidget *m_bodyWidget;
    QVBoxLayout *m_body;
    double m_width;
};

// One focusable row of a player dialog: an optional icon, a label, an optional second line and
// a mark (a check or a radio). OK, a click or a tap activates it. UI thread only.
class DialogRow final : public QAbstractButton
{
    Q_OBJECT
public:
    enum class Mark { none, check, radioOn, radioOff };

    DialogRow(Glyph icon, const QString &label, QWidget *parent = nullptr);

    void setSecondLine(const QString &text);
    void setMark(Mark mark);
    Mark mark() const { return m_mark; }
    QString secondLine() const { return m_second; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    Glyph m_icon;
    QString m_second;
    Mark m_mark = Mark::none;
};

// A heading of a dialog section ("AUDIO"), in the accent colour.
QWidget *dialogHeading(const QString &text, QWidget *parent);
// A small pill button of a dialog ("Earlier", a speed chip); selected draws it filled.
QAbstractButton *dialogChip(const QString &text, bool selected, QWidget *parent);
