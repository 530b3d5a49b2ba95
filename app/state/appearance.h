#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

class AppState;
class I18n;
class ThemeState;

// The look of the interface, the clock format, the region and the interface language: the stored
// settings and the theme and language owners they are applied to. Its changes are also told
// through the state's changed().
//
// UI thread only.
class Appearance final : public QObject
{
    Q_OBJECT
public:
    explicit Appearance(AppState &state);
    ~Appearance() override;

    // The colour scheme used while none is stored.
    static QString defaultPalette() { return QStringLiteral("luro_onyx"); }
    QCoro::Task<void> setPalette(QString id);
    QCoro::Task<void> setLook(QString look);
    QCoro::Task<void> setFlatMode(bool on);
    QCoro::Task<void> setHighContrast(bool on);
    QCoro::Task<void> setColourSafe(bool on);
    QCoro::Task<void> setHighlight(QString id);
    QCoro::Task<void> setClock24(bool on);
    QCoro::Task<void> applyRegion(QString region, QString language, bool rebuild = false);
    // Makes a language current for the whole interface without storing it (a choice being made).
    QCoro::Task<void> tryLanguage(QString code);
    // Makes the stored language current again, or the device's when none is stored.
    QCoro::Task<void> restoreLanguage();
    // Sets the theme's flat and glass switches from the stored look.
    void applyLookSwitches();
    // The owners of the theme switches and of the interface language the state writes: the
    // program's when it has made them, else the state's own, made on first use.
    ThemeState &theme();
    I18n &language();
    // The interface language owner to load languages into (the program's one).
    void useLanguage(I18n &owner) { m_language = &owner; }

Q_SIGNALS:
    // A look, clock, region or language setting changed.
    void appearanceChanged();

private:
    void notify();

    AppState &m_state;
    std::unique_ptr<ThemeState> m_ownTheme;
    std::unique_ptr<I18n> m_ownLanguage;
    I18n *m_language = nullptr;
};
