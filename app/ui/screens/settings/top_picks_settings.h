#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

class AppState;
class QLabel;
class QWidget;
class SettingsListRow;

// The Top picks block of the Live TV settings: the heading, "Top picks come from", the choose
// row of the source in force ("Choose categories" or "Choose channels") and "I'm into". It reads
// the preferences at every refresh and hands its rows to the section that places it; after every
// saved change the state notifies, so that Top picks are asked for again. UI thread only.
class TopPicksSettings final : public QObject
{
    Q_OBJECT
public:
    static const QString kHeading; // "Top picks"

    // context: the page the rows and dialogs belong to (the rows' parent).
    TopPicksSettings(QWidget *context, AppState &state);

    // Reads the preferences again into the rows.
    void refresh();
    // The heading and the rows shown now, in order.
    QList<QWidget *> rows() const;

    // The source's label; an unknown source reads as "all".
    static QString sourceLabel(const QString &source);
    // What the rows run.
    QCoro::Task<void> chooseSource();
    QCoro::Task<void> chooseCategories();
    QCoro::Task<void> chooseChannels();
    QCoro::Task<void> chooseInterests();

private:
    void saved();

    QPointer<QWidget> m_context;
    AppState &m_state;
    QLabel *m_heading;
    SettingsListRow *m_source;
    SettingsListRow *m_categories;
    SettingsListRow *m_channels;
    SettingsListRow *m_interests;
};
