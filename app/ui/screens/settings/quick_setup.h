#pragma once

#include "ui/screens/settings/setup_presets.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

class AppState;
class FocusTile;
class QLabel;
class SettingsScreen;
class SetupPresetFace;

// The quick set-up view: the guide to the Zodovad layouts, an introduction and one card per
// preset, in two columns when it is wider than 560 units, the current preset's card marked "Your
// set-up now". OK on a card asks before the preset is applied and offers to undo it for 8
// seconds. It follows the state itself and finds the current preset again on every change, from
// one reading of the knobs. UI thread only.
class QuickSetup final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kUndoShown{8000};

    explicit QuickSetup(QWidget *parent = nullptr);
    ~QuickSetup() override;

    // The cards, in the order of the presets ("setup-card-" and the id).
    const QList<FocusTile *> &cards() const { return m_cards; }
    // The id of the current preset; empty when none matches.
    QString currentPresetId() const;
    int columns() const { return m_columns; }
    // How many times the view found the current preset.
    int readings() const { return m_readings; }

    // The choosing flow of a preset's card; a write that throws ends it.
    QCoro::Task<void> choose(QString presetId);
    // Writes the kept values back in order, then tells every screen.
    QCoro::Task<void> undo(QList<KnobSetting> kept);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

public Q_SLOTS:
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    AppState *follow();
    // Places everything for a width; answers the height used.
    int arrange(int width, bool place);

    AppState *m_state = nullptr;
    QWidget *m_guide;
    QLabel *m_guideHeading;
    QLabel *m_guideText;
    QLabel *m_intro;
    QList<FocusTile *> m_cards;
    QList<SetupPresetFace *> m_faces;
    const SetupPreset *m_current = nullptr;
    int m_columns = 1;
    int m_readings = 0;
};

// The rows of "Quick set-up": the view, then "How much to show".
QList<QWidget *> quickSetUpSectionRows(SettingsScreen &screen);
