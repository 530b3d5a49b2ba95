/*
 * Table tests for the runner's rules: scaling a window frame to the screen's DPI, choosing the
 * title bar theme, and turning UTF-16 text and argument lists into UTF-8. The rules are called
 * directly with plain values, so no window is needed. Each _data function supplies the rows for
 * the test of the same name, and the text tests feed the rules raw pointers taken from QStrings.
 */
#include "support/test_registry.h"

#include "runner_rules.h"

#include <QTest>

using RunnerRules::TitleBarTheme;
using RunnerRules::WindowFrame;

// Makes the types known to QMetaType, through which addColumn and QFETCH carry the values of a
// row.
Q_DECLARE_METATYPE(WindowFrame)
Q_DECLARE_METATYPE(TitleBarTheme)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)

namespace {

// Converts with the rule, reading the QString's own UTF-16 units (lone surrogates included).
QByteArray converted(const QString &text, bool absent)
{
    // utf16() ends in a zero unit, by which the rule finds the end of the text. It gives a valid
    // pointer even for an empty QString, so the null case needs its own flag.
    const std::string utf8 =
        RunnerRules::toUtf8(absent ? nullptr : reinterpret_cast<const char16_t *>(text.utf16()));
    return QByteArray::fromStdString(utf8);
}

// The two halves of U+1F600, each invalid alone. Together: 0x10000 + (0xD83D - 0xD800) * 0x400 +
// (0xDE00 - 0xDC00) = 0x1F600.
const QString kLoneHigh = QString(QChar(0xD83D));
const QString kLoneLow = QString(QChar(0xDE00));
const QString kGrinning = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600, a surrogate pair

} // namespace

class TestRunnerRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The factor is dpi / 96, applied to position and size alike, with fractions dropped. At 120
    // dpi it is 1.25: 1280 becomes 1600 and 720 becomes 900, while 10 gives 12.5 and so 12.
    void scaleForDpi_data()
    {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<WindowFrame>("logical");
        QTest::addColumn<WindowFrame>("physical");
        const WindowFrame start{10, 10, 1280, 720};
        QTest::newRow("96 dpi unchanged") << 96u << start << WindowFrame{10, 10, 1280, 720};
        QTest::newRow("120 dpi truncates 12.5 to 12") << 120u << start << WindowFrame{12, 12, 1600, 900};
        QTest::newRow("144 dpi") << 144u << start << WindowFrame{15, 15, 1920, 1080};
        QTest::newRow("168 dpi truncates 17.5") << 168u << start << WindowFrame{17, 17, 2240, 1260};
        QTest::newRow("108 dpi truncates 11.25") << 108u << start << WindowFrame{11, 11, 1440, 810};
        // Tells truncation from rounding down: -10 * 1.25 = -12.5 gives -12, not -13, and -3 *
        // 1.25 = -3.75 gives -3, not -4.
        QTest::newRow("negative origin truncates toward zero")
            << 120u << WindowFrame{-10, -3, 1280, 720} << WindowFrame{-12, -3, 1600, 900};
    }
    void scaleForDpi()
    {
        QFETCH(unsigned, dpi);
        QFETCH(WindowFrame, logical);
        QFETCH(WindowFrame, physical);
        const WindowFrame got = RunnerRules::scaleForDpi(logical, dpi);
        // Compared field by field, so a failure names the side that is off.
        QCOMPARE(got.x, physical.x);
        QCOMPARE(got.y, physical.y);
        QCOMPARE(got.width, physical.width);
        QCOMPARE(got.height, physical.height);
    }

    // A missing value is not the same as 0: it leaves the title bar as it is, while 0 means dark
    // and any other number light.
    void titleBarTheme_data()
    {
        QTest::addColumn<std::optional<std::uint32_t>>("value");
        QTest::addColumn<TitleBarTheme>("theme");
        QTest::newRow("value missing") << std::optional<std::uint32_t>() << TitleBarTheme::Unchanged;
        QTest::newRow("0 dark") << std::optional<std::uint32_t>(0) << TitleBarTheme::Dark;
        QTest::newRow("1 light") << std::optional<std::uint32_t>(1) << TitleBarTheme::Light;
        QTest::newRow("2 light") << std::optional<std::uint32_t>(2) << TitleBarTheme::Light;
        QTest::newRow("all bits light") << std::optional<std::uint32_t>(0xFFFFFFFFu) << TitleBarTheme::Light;
    }
    void titleBarTheme()
    {
        QFETCH(std::optional<std::uint32_t>, value);
        QFETCH(TitleBarTheme, theme);
        QCOMPARE(RunnerRules::titleBarThemeFor(value), theme);
    }

    // The conversion is all or nothing: one unpaired surrogate empties the whole result, with no
    // replacement character and no valid part kept. Input is read up to 32767 UTF-16 units, and
    // what lies beyond is dropped without an error.
    void toUtf8_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QByteArray>("utf8");
        QTest::newRow("absent") << QString() << true << QByteArray();
        QTest::newRow("empty") << QString() << false << QByteArray();
        QTest::newRow("ascii") << QStringLiteral("--kiosk") << false << QByteArray("--kiosk");
        QTest::newRow("two-byte") << QStringLiteral("Café") << false << QByteArray("Caf\xC3\xA9");
        // The literal is split because a hex escape takes in every hex digit that follows: "\xAC5"
        // would be read as one escape.
        QTest::newRow("three-byte") << QStringLiteral("€5") << false << QByteArray("\xE2\x82\xAC" "5");
        QTest::newRow("surrogate pair") << (u'x' + kGrinning) << false << QByteArray("x\xF0\x9F\x98\x80");
        QTest::newRow("lone high surrogate at end") << (QStringLiteral("ab") + kLoneHigh) << false << QByteArray();
        QTest::newRow("lone high surrogate before text") << (kLoneHigh + u'a') << false << QByteArray();
        QTest::newRow("lone low surrogate") << (u'a' + kLoneLow) << false << QByteArray();
        // Both halves are there, but a low surrogate cannot open a pair, so each counts as
        // unpaired.
        QTest::newRow("pair in wrong order") << (kLoneLow + kLoneHigh) << false << QByteArray();
        QTest::newRow("at the cap") << QString(32767, u'a') << false << QByteArray(32767, 'a');
        QTest::newRow("past the cap is cut") << QString(40000, u'a') << false << QByteArray(32767, 'a');
        // The cut falls between the two halves of the pair, leaving a lone surrogate.
        QTest::newRow("cut splits a pair") << (QString(32766, u'a') + kGrinning) << false << QByteArray();
        // The cap counts UTF-16 units, not bytes: 32765 + 2 = 32767 units just fit, though the
        // result has 32765 + 4 = 32769 bytes.
        QTest::newRow("pair ends at the cap")
            << (QString(32765, u'a') + kGrinning) << false << (QByteArray(32765, 'a') + "\xF0\x9F\x98\x80");
    }
    void toUtf8()
    {
        QFETCH(QString, text);
        QFETCH(bool, absent);
        QFETCH(QByteArray, utf8);
        QCOMPARE(converted(text, absent), utf8);
    }

    // The first element is the program's path and is dropped; the others keep their order and
    // number.
    void argumentsWithoutProgram_data()
    {
        QTest::addColumn<QStringList>("elements");
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QStringList>("arguments");
        const QString program = QStringLiteral("C:\\Program Files\\Luro\\LuroPlayer.exe");
        QTest::newRow("split failed") << QStringList() << true << QStringList();
        QTest::newRow("program only") << QStringList{program} << false << QStringList();
        QTest::newRow("two arguments in order")
            << QStringList{program, QStringLiteral("--source"), QStringLiteral("Küche")} << false
            << QStringList{QStringLiteral("--source"), QStringLiteral("Küche")};
        // An element that cannot be converted becomes an empty string and is not left out, so "c"
        // stays the third argument.
        QTest::newRow("invalid element keeps the count")
            << QStringList{program, QStringLiteral("a"), kLoneHigh, QStringLiteral("c")} << false
            << QStringList{QStringLiteral("a"), QString(), QStringLiteral("c")};
        QTest::newRow("empty element") << QStringList{program, QString()} << false << QStringList{QString()};
    }
    void argumentsWithoutProgram()
    {
        QFETCH(QStringList, elements);
        QFETCH(bool, absent);
        QFETCH(QStringList, arguments);
        // The pointers borrow the text of the strings in elements, which must stay alive and
        // unchanged until the call below is done.
        std::vector<const char16_t *> pointers;
        for (const QString &element : elements)
            pointers.push_back(reinterpret_cast<const char16_t *>(element.utf16()));
        // The absent case passes a null list together with a count of 3, so the rule has to look
        // at the pointer before it trusts the count.
        const std::vector<std::string> got = RunnerRules::argumentsWithoutProgram(
            absent ? nullptr : pointers.data(), absent ? 3 : int(pointers.size()));
        QStringList texts;
        for (const std::string &argument : got)
            texts << QString::fromStdString(argument);
        // QString compares null and empty strings as equal, so the QString() in the expected rows
        // matches the empty text that comes back.
        QCOMPARE(texts, arguments);
    }
};
LURO_TEST(TestRunnerRules)

#include "tst_runner_rules.moc"
