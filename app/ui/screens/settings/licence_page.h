#pragma once

#include "platform/licence_registry.h"
#include "ui/screens/settings/reader_frame.h"

#include <QCoro/QCoroTask>
#include <QList>

class QLabel;

// "Open-source licences": the product and its version, then every notice of the licence
// registry, collected when the page opens (so its producers run then): the packages it covers
// as a heading and its text with its line breaks. UI thread only.
class LicencePage final : public ReaderFrame
{
    Q_OBJECT
public:
    explicit LicencePage(LicenceRegistry &registry = LicenceRegistry::instance(), QWidget *parent = nullptr);

    bool loaded() const { return m_loaded; }
    const QList<LicenceEntry> &entries() const { return m_entries; }

Q_SIGNALS:
    void entriesShown();

private:
    QCoro::Task<void> collect(LicenceRegistry &registry);
    void showEntries();

    QLabel *m_loading;
    QList<LicenceEntry> m_entries;
    bool m_loaded = false;
};
