#pragma once

#include <QHash>
#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <QCoro/QCoroTask>

#include <concepts>
#include <memory>

namespace Luro {

// One argument of a translated text, turned into its text where the call is written: a text
// goes in unchanged, an integer in plain decimal, a real in plain decimal without an exponent.
//   Luro::tr("{0} of {1}", {index + 1, list.size()})
class TextArg
{
public:
    TextArg(const QString &text) : m_text(text) {}
    TextArg(QStringView text) : m_text(text.toString()) {}
    TextArg(QLatin1StringView text) : m_text(text) {}
    TextArg(const char *utf8) : m_text(QString::fromUtf8(utf8)) {}
    TextArg(QChar c) : m_text(c) {}
    template<std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t>
                 && !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
    TextArg(T number) : m_text(QString::number(number))
    {
    }
    TextArg(double number);

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

using TextArgs = QList<TextArg>;

} // namespace Luro

// The interface language: which of the ten languages is current, its translation table and the
// rebuild counter of the root view. An I18n object is the one owner of these, written through
// load() and setEpoch(); while it lives, the static readers read the newest owner, and when it
// goes the one made before it again, or English with no table and epoch 0.
//
// Threads: construction, destruction, load(), setEpoch() and advanceEpoch() on the UI thread only
// (the signals are emitted there). The static readers (t, current, table, locale, rtl, epoch)
// may be called from any thread.
class I18n final : public QObject
{
    Q_OBJECT
public:
    struct Language
    {
        QString code; // "en", "es", ...
        QString name; // the language's own name, as the language picker shows it
    };

    explicit I18n(QObject *parent = nullptr);
    ~I18n() override;

    // Makes a language current: an unsupported code becomes "en"; the table comes from the asset
    // "i18n/<code>.json" and is left empty when it cannot be read. Never fails. When several loads
    // overlap, the one started last wins.
    QCoro::Task<void> load(QString code);

    // The rebuild counter: the root view builds the whole interface again when it changes.
    void setEpoch(int epoch);
    void advanceEpoch();

    // The translation of an English text with the arguments put into its placeholders "{0}",
    // "{1}", ... in one pass over the text (an argument's own text is never searched again).
    // Placeholders without an argument stay as they are.
    static QString t(const QString &text, const Luro::TextArgs &args = {});

    static QString current();               // the current code, "en" until the first load
    static QHash<QString, QString> table(); // English text -> translation; empty for English
    static int epoch();

    // The device's language when it is one of the ten, else "en".
    static QString deviceDefault(const QLocale &device = QLocale::system());

    static const QList<Language> &languages(); // the ten, in picker order
    static QStringList supportedCodes();       // their codes, same order
    static QList<QLocale> supported();         // their locales (language only), same order
    static QLocale locale();                   // the locale of the current language
    static bool rtl();                         // the current language is Arabic

Q_SIGNALS:
    // A load made a different language current.
    void changes(const QString &code);
    void epochChanged(int epoch);

private:
    struct Snapshot;
    static std::shared_ptr<const Snapshot> newestSnapshot();
    static const std::shared_ptr<const Snapshot> &englishSnapshot();

    std::shared_ptr<const Snapshot> m_snapshot; // guarded by the owners' lock
    int m_epoch = 0;                            // guarded by the owners' lock
    quint64 m_loadGeneration = 0;               // UI thread only
};

// The translation helpers every screen uses. They live in a namespace of their own because an
// unqualified tr() inside a QObject subclass finds Qt's QObject::tr: always write Luro::tr(...).
namespace Luro {

// I18n::t with the arguments optional: Luro::tr("{0} channels", {count}).
QString tr(const QString &text, const TextArgs &args = {});

// "1 channel" for exactly one, otherwise "{0} channels" with the count; both translated.
QString trChannels(qint64 count);

// In Arabic, a non-empty text wrapped in FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE so a
// name in another script keeps its own direction; otherwise the text unchanged.
QString bidi(const QString &text);

// In a right-to-left interface, a non-empty text wrapped in LEFT-TO-RIGHT ISOLATE ... POP
// DIRECTIONAL ISOLATE (clock times and time ranges); otherwise the text unchanged.
QString ltrText(const QString &text);

} // namespace Luro
