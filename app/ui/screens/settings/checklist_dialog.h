#pragma once

#include "services/settings/text_set.h"
#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class TvTextField;
class VirtualList;

// One entry of a checklist: the value it stands for and its label.
struct ChecklistEntry
{
    QString value;
    QString label;
};

// The checklist dialog: a title, a search field and the entries as rows with a check box, those
// chosen when it opened first. The search keeps the entries whose label contains the typed text
// in lower case; with none, "Nothing matches" stands in place of the list. "Save ({0})" closes
// with the whole selection, chosen values the search hides and stored values without an entry
// included; "Cancel" or Back with none. Rows exist only in view, so a list of every channel
// opens at once. Right from a row goes to "Save". UI thread only.
class ChecklistDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // title: English, translated here.
    ChecklistDialog(const QString &title, const QList<ChecklistEntry> &entries, TextSet chosen, QWidget *parent = nullptr);
    ~ChecklistDialog() override;

    // Shows the dialog over the context's page stack, named "checklist-dialog", and waits.
    static QCoro::Task<std::optional<TextSet>> ask(QWidget *context, QString title, QList<ChecklistEntry> entries,
                                                  TextSet chosen);

    void setQuery(const QString &text);
    // The entries shown now, in order.
    int shownCount() const { return int(m_shown.size()); }
    const ChecklistEntry &shownAt(int index) const { return m_entries.at(m_shown.at(index)); }
    // Ticks or unticks the shown entry.
    void toggle(int index);
    const TextSet &selection() const { return m_selection; }
    VirtualList *list() const { return m_list; }
    TvTextField *search() const { return m_search; }
    QLabel *nothing() const { return m_nothing; }
    QPushButton *saveButton() const { return m_save; }
    void close(std::optional<TextSet> chosen);

Q_SIGNALS:
    void answered(std::optional<TextSet> chosen);

protected:
    void cancel() override { close(std::nullopt); }
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncSave();

    QList<ChecklistEntry> m_entries; // chosen at opening first
    QStringList m_folded;            // the labels in lower case, in the same order
    std::vector<quint64> m_letters;  // per label, the characters it holds (charMask)
    QList<int> m_shown;              // indexes of m_entries
    TextSet m_selection;
    TvTextField *m_search;
    VirtualList *m_list;
    QLabel *m_nothing;
    QPushButton *m_save;
};
