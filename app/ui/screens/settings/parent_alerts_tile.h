#pragma once

#include <QWidget>

class SettingsListRow;

// The fixed row that tells where parent alerts are turned on: a notifications icon, "Parent
// alerts" and where to find the switch. It has no action and no data, so one can stand in any
// list that explains the parent controls. UI thread only.
class ParentAlertsTile final : public QWidget
{
    Q_OBJECT
public:
    explicit ParentAlertsTile(QWidget *parent = nullptr);
    SettingsListRow *row() const { return m_row; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

private:
    SettingsListRow *m_row;
};
