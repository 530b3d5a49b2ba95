#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// One card of a help page: a rounded panel in the theme's look that takes the focus even without
// an action, so a long section can be read with the arrow keys. Focused it is lit with an accent
// border and scrolled to 30 % from the top of its list; OK runs its action. A card with a control
// inside reads as one step more: Down from the card focuses the control, Up from the control the
// card, and Down from the control moves on as from the card. UI thread only.
class GuideCard final : public QWidget
{
    Q_OBJECT
public:
    explicit GuideCard(QWidget *parent = nullptr);

    // The card's own column, for its content.
    QVBoxLayout *column() const { return m_column; }
    void setAction(std::function<void()> action) { m_action = std::move(action); }
    bool hasAction() const { return bool(m_action); }
    void setInner(QWidget *inner) { m_inner = inner; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void scrollIntoView();

    QVBoxLayout *m_column;
    std::function<void()> m_action;
    QWidget *m_inner = nullptr;
};

// The frame the help pages share: the theme's background, content centred at most 900 units
// wide in one scrolling list, a back button and the page title (with a subtitle when given),
// then the cards. Back (the button or the key) pops the page; the first card takes the first
// focus. UI thread only.
class GuidePageFrame : public QWidget
{
    Q_OBJECT
public:
    QLabel *titleLabel() const { return m_title; }
    QLabel *subtitleLabel() const { return m_subtitle; }
    QPushButton *backButton() const { return m_back; }
    QScrollArea *scroll() const { return m_scroll; }
    QList<GuideCard *> cards() const;

protected:
    GuidePageFrame(const QString &title, const QString &subtitle, QWidget *parent);

    GuideCard *addCard();
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Pushes a page over this one with the fade route.
    void open(QWidget *page);
    void leave();

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QPushButton *m_back;
    QScrollArea *m_scroll;
    QVBoxLayout *m_cards;
};

// "Help & guides": the phone set-up card first, then one card per article. UI thread only.
class GuidesScreen final : public GuidePageFrame
{
    Q_OBJECT
public:
    explicit GuidesScreen(QWidget *parent = nullptr);
};

// One article: without a section index its task list, with one inside the article that section,
// with one outside it every section in full. An unknown id shows the first article. UI thread
// only.
class GuideScreen final : public GuidePageFrame
{
    Q_OBJECT
public:
    explicit GuideScreen(const QString &id, std::optional<int> section = std::nullopt, QWidget *parent = nullptr);

    const QString &guideId() const { return m_id; }
    const std::optional<int> &section() const { return m_section; }

private:
    void addSectionCard(int index, bool withTitle);

    QString m_id;
    std::optional<int> m_section;
};

// The phone set-up picture guide, a page of its own until that guide is built.
QWidget *makePhoneSetupGuidePage(QWidget *parent = nullptr);
// The help page a guide id opens: the phone set-up guide for "phone-setup", else the article.
QWidget *makeHelpGuidePage(const QString &guideId, QWidget *parent = nullptr);
