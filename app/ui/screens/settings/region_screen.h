#pragma once

#include <QColor>
#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class PageButton;
class QGridLayout;
class QLabel;
class QPushButton;
class Wordmark;

// The flag shown for a region code; 🌍 for a code without one.
QString regionFlag(const QString &code);
// The own name of one of the interface languages; "English" for any other code.
QString languageOwnName(const QString &code);

// One tile of the country grid: the flag in large type, the translated name (two lines at most)
// and, on the selected tile, a check mark; the selected tile is tinted and edged in the accent.
// OK or a click picks it. UI thread only.
class CountryCard final : public QWidget
{
    Q_OBJECT
public:
    CountryCard(QString code, QString flag, QString name, bool selected, bool firstFocus, std::function<void()> action,
                QWidget *parent = nullptr);

    const QString &code() const { return m_code; }
    const QString &name() const { return m_name; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool on);
    void setName(QString name);
    bool takesFirstFocus() const { return m_firstFocus; }
    // The background and the border as painted.
    QColor fillColour() const;
    QColor borderColour() const;
    double borderWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString m_code;
    QString m_flag;
    QString m_name;
    bool m_selected;
    bool m_firstFocus;
    std::function<void()> m_action;
};

// "Where are you?": a grid of the countries and the choice of the interface language. Picking a
// country selects it and, until a language was picked by hand, switches the whole interface to
// that country's language at once (none for "OTHER"); picking a language does so by hand. It
// stores nothing: "Continue" hands the choice to the completion and stays busy while it runs;
// the page closes only when the completion closes it. Back closes it without the completion.
// Lays itself out right to left while the interface is in Arabic. UI thread only.
class RegionScreen final : public QWidget
{
    Q_OBJECT
public:
    using Completion = std::function<QCoro::Task<void>(QString region, QString language)>;

    RegionScreen(QString region, QString language, Completion completion, QWidget *parent = nullptr);

    const QString &region() const { return m_region; }
    const QString &language() const { return m_language; }
    bool languagePickedByHand() const { return m_pickedByHand; }
    bool busy() const { return m_busy; }
    int columns() const { return m_columns; }
    QList<CountryCard *> cards() const { return m_cards; }
    CountryCard *card(const QString &code) const;
    QPushButton *languageButton() const { return m_languageButton; }
    PageButton *continueButton() const { return m_continue; }
    QLabel *titleLabel() const { return m_title; }

    // The grid's columns for a window of this width in logical pixels (not scaled).
    static int columnsFor(int windowWidth);

    // What OK on a card and a choice of the drop-down do.
    QCoro::Task<void> pickCountry(QString code);
    QCoro::Task<void> pickLanguage(QString code);
    // "Continue": runs the completion.
    QCoro::Task<void> submit();

public Q_SLOTS:
    // Shows the texts in the language in force.
    void refresh() { retranslate(); }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildCards();
    void placeCards();
    void retranslate();
    QCoro::Task<void> chooseLanguage();
    void leave();

    QString m_region;
    QString m_language;
    Completion m_completion;
    bool m_pickedByHand = false;
    bool m_busy = false;
    bool m_following = false;
    int m_columns = 0;
    Wordmark *m_mark;
    QLabel *m_title;
    QLabel *m_text;
    QWidget *m_grid;
    QGridLayout *m_gridLayout;
    QList<CountryCard *> m_cards;
    QLabel *m_languageLabel;
    QPushButton *m_languageButton;
    PageButton *m_continue;
};
