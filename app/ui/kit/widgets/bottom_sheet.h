#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>

class QVBoxLayout;

// A modal sheet drawn inside the window over the top page, standing on the bottom edge: the
// overlay's scrim and a panel of the whole width and a share of the height, inside the safe
// area. Its content goes into content(), whose children move focus by the arrow keys. It
// closes through close(), Back, Escape or a click above it. UI thread only.
class BottomSheet : public OverlayBase
{
    Q_OBJECT
public:
    // heightShare: of the overlay's height, 0 to 1.
    explicit BottomSheet(qreal heightShare, QWidget *parent = nullptr);

    // The column the subclass fills.
    QVBoxLayout *content() const { return m_column; }
    // Lays the sheet over the context's page stack (or its window) and focuses `first`.
    void present(QWidget *context, QWidget *first);
    // Shown and not yet closing.
    bool isShowing() const { return !isDismissed(); }
    // Starts closing; closed() follows once. False when it was closing already.
    bool close();
    // Presents the sheet and waits until it has closed.
    static QCoro::Task<void> presentAndWait(BottomSheet *sheet, QWidget *context, QWidget *first);

Q_SIGNALS:
    void closed();

protected:
    void cancel() override { close(); }
    void resizeEvent(QResizeEvent *event) override;

private:
    qreal m_share;
    QVBoxLayout *m_column;
};
