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

// The child's recently watched ("recent").
class KidsRecent final : public KidsPendingPage
{
    Q_OBJECT
public:
    explicit KidsRecent(const KidsSkin &skin, QWidget *parent = nullptr);
};
