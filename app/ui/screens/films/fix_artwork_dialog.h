#pragma once

#include "ui/kit/widgets/overlay_base.h"

#include <QCoro/QCoroTask>

#include <optional>

class TvTextField;

// The title and year the user typed to search the movie database again, both trimmed; the year
// none when left empty.
struct FixArtworkAnswer
{
    QString title;
    std::optional<QString> year;
};

// The "Fix artwork" dialog: the provider's name as given, a title field with the initial focus,
// an optional year field, "Cancel" and "Search". Any way of closing it but "Search" answers
// none. UI thread only.
class FixArtworkDialog final : public OverlayBase
{
    Q_OBJECT
public:
    // Shows the dialog over the context's page stack and waits for the answer.
    static QCoro::Task<std::optional<FixArtworkAnswer>> ask(QWidget *context, QString providerName, QString title,
                                                            QString year);

    FixArtworkDialog(const QString &providerName, const QString &title, const QString &year, QWidget *parent = nullptr);
    void close(bool search);

Q_SIGNALS:
    void answered(std::optional<FixArtworkAnswer> answer);

protected:
    void cancel() override { close(false); }

private:
    TvTextField *m_title;
    TvTextField *m_year;
};
