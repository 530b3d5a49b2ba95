#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class FocusTile;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The frame of the grown-up pages of Kids mode: the theme's page background, a header row with
// the back arrow (closes the page with no result) and the title, and a body below. Back closes
// the page like the arrow. UI thread only.
class KidsGrownUpPage : public QWidget
{
    Q_OBJECT
public:
    QPushButton *backButton() const { return m_back; }
    QLabel *titleLabel() const { return m_title; }
    // Pops the page with the value (none: no result) when it is the top page.
    void closePage(const QVariant &value = {});

    // The small section heading (accent, 16u, extra bold) and note (muted, 13u) of these pages.
    static QLabel *heading(const QString &english, QWidget *parent = nullptr);
    static QLabel *note(const QString &english, QWidget *parent = nullptr);
    // A text button of the header; filled: the page's main button.
    static QPushButton *headerButton(const QString &english, const QString &key, bool filled, QWidget *parent);

protected:
    // name: the page's object name.
    KidsGrownUpPage(const QString &name, QWidget *parent = nullptr);

    QHBoxLayout *header() const { return m_header; }
    QVBoxLayout *body() const { return m_body; }
    void keyPressEvent(QKeyEvent *event) override;

private:
    QHBoxLayout *m_header;
    QVBoxLayout *m_body;
    QPushButton *m_back;
    QLabel *m_title;
};

// A row of the lists on these pages: a tile that does not grow, rounded 10u, holding the face,
// whose lit flag follows the focus.
template<typename Face>
FocusTile *kidsLitRow(Face *face);
FocusTile *kidsLitRowOf(QWidget *face, std::function<void(bool lit)> onLit);

template<typename Face>
FocusTile *kidsLitRow(Face *face)
{
    return kidsLitRowOf(face, [face](bool on) {
        face->lit = on;
        face->update();
    });
}
