#pragma once

#include "ui/screens/kids/kids_skin.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

// The Kids pages whose screens come later, each a plain page of its title until then, made
// through the constructors the Kids shell calls. UI thread only.
class KidsPendingPage : public QWidget
{
    Q_OBJECT
public:
    KidsPendingPage(QString name, QString title, const KidsSkin &skin, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    KidsSkin m_skin;
};

// The kids home ("home") and the kids live channels ("live"); onOpen opens a Kids section.
class KidsHome final : public KidsPendingPage
{
    Q_OBJECT
public:
    KidsHome(const KidsSkin &skin, std::function<void(QString section)> onOpen, bool live, QWidget *parent = nullptr);

    bool live() const { return m_live; }

private:
    std::function<void(QString)> m_onOpen;
    bool m_live;
};

// What the Kids shell asks of the child's favourites page.
class KidsFavouritesCalls
{
public:
    virtual ~KidsFavouritesCalls() = default;
    // Closes an open folder; false when none was open.
    virtual bool leaveFolder() = 0;
    virtual void focusFirst() = 0;
    // Starts adding content for the child; verifiedPin: the PIN a grown-up has just typed.
    virtual QCoro::Task<void> addContent(std::optional<QString> verifiedPin) = 0;
};

// The child's favourites ("fav"). Until its screen exists it keeps what it was asked: whether a
// folder is open, the focus requests and the PINs add content was started with.
class KidsFavourites final : public KidsPendingPage, public KidsFavouritesCalls
{
    Q_OBJECT
public:
    explicit KidsFavourites(const KidsSkin &skin, QWidget *parent = nullptr);

    bool leaveFolder() override;
    void focusFirst() override { ++m_focusRequests; }
    QCoro::Task<void> addContent(std::optional<QString> verifiedPin) override;

    void setFolderOpen(bool open) { m_folderOpen = open; }
    bool folderOpen() const { return m_folderOpen; }
    int focusRequests() const { return m_focusRequests; }
    const QList<std::optional<QString>> &addContentPins() const { return m_addContentPins; }

private:
    bool m_folderOpen = false;
    int m_focusRequests = 0;
    QList<std::optional<QString>> m_addContentPins;
};

// The child's recently watched ("recent").
class KidsRecent final : public KidsPendingPage
{
    Q_OBJECT
public:
    explicit KidsRecent(const KidsSkin &skin, QWidget *parent = nullptr);
};
