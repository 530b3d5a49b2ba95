#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class FocusTile;
class QLabel;

// The on-screen PIN pad for a TV remote: a box of one dot per digit above twelve keys on a grid
// of three columns ("1" to "9", erase, "0", submit), moved over with the arrows and pressed with
// OK. Digits typed on a keyboard count as well. It only collects digits (at most 8): every change
// goes to onChanged, a submit with digits to onSubmit, and the entry stays after a submit.
// UI thread only.
class PrivateTvPinPad final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMaxDigits = 8;

    struct Fields
    {
        std::function<void(const QString &)> onChanged{};
        std::function<void(const QString &)> onSubmit{};
        QString submitLabel = QStringLiteral("Unlock"); // English; translated when shown
        std::optional<QColor> accent{};                 // none: the theme's accent
    };

    // The keys in reading order.
    enum class Key { d1, d2, d3, d4, d5, d6, d7, d8, d9, erase, d0, submit };

    explicit PrivateTvPinPad(Fields fields, QWidget *parent = nullptr);
    ~PrivateTvPinPad() override;

    const QString &pin() const { return m_pin; }
    // What pressing a key does; also what OK on its tile runs.
    void press(Key key);
    // The key's tile, and its label as shown.
    FocusTile *keyTile(Key key) const;
    QString keyLabel(Key key) const;
    QLabel *dots() const { return m_dots; }
    QColor accent() const;
    // The colour of a focused key's label on the accent.
    static QColor labelOnAccent(const QColor &accent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void setPin(QString pin);
    bool handleKey(QKeyEvent *event);

    Fields m_fields;
    QString m_pin;
    QLabel *m_dots;
    std::vector<FocusTile *> m_keys;
    bool m_focusGiven = false;
};
