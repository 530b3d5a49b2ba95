#include "platform/ocr/text_recognizer.h"

#include "platform/background.h"
#include "platform/bounded_picture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringDecoder>

#include <QCoro/QCoroProcess>

namespace {

// What the child program reads, and the factor from its pixels back to the picture's.
struct Prepared
{
    QByteArray png;
    double scale = 1;
};

std::optional<Prepared> prepare(const QByteArray &bytes, int maxSide)
{
    BoundedPicture picture(bytes, true);
    if (!picture.decodable())
        return std::nullopt;
    const QImage image = picture.scaledTo(maxSide);
    if (image.isNull())
        return std::nullopt;
    Prepared out;
    QBuffer buffer(&out.png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG", 100))
        return std::nullopt;
    out.scale = double(picture.longSide()) / double(qMax(image.width(), image.height()));
    return out;
}

QJsonArray scaledBox(const QJsonArray &box, double scale)
{
    QJsonArray out;
    for (const QJsonValue &v : box)
        out.append(v.isDouble() ? QJsonValue(v.toDouble() * scale) : v);
    return out;
}

// The reply with every well-formed box times scale.
QJsonObject scaledReply(QJsonObject reply, double scale)
{
    if (scale == 1)
        return reply;
    QJsonArray lines = reply.value(QLatin1String("lines")).toArray();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QJsonObject line = lines[i].toObject();
        QJsonArray words = line.value(QLatin1String("words")).toArray();
        for (qsizetype j = 0; j < words.size(); ++j) {
            QJsonObject word = words[j].toObject();
            if (word.value(QLatin1String("box")).isArray())
                word.insert(QLatin1String("box"), scaledBox(word.value(QLatin1String("box")).toArray(), scale));
            words[j] = word;
        }
        if (lines[i].isObject()) {
            line.insert(QLatin1String("words"), words);
            lines[i] = line;
        }
    }
    reply.insert(QLatin1String("lines"), lines);
    return reply;
}

} // namespace

ProcessTextRecognizer::Program ProcessTextRecognizer::tesseract()
{
    return Program{.path = QStandardPaths::findExecutable(QStringLiteral("tesseract")),
                   .arguments = {QStringLiteral("stdin"), QStringLiteral("stdout"), QStringLiteral("-l"),
                                 QStringLiteral("eng"), QStringLiteral("tsv")},
                   .output = Output::tesseractTsv};
}

ProcessTextRecognizer::ProcessTextRecognizer(Program program) : m_program(std::move(program)) {}

QCoro::Task<std::optional<QJsonObject>> ProcessTextRecognizer::recognise(QByteArray picture)
{
    const Program program = m_program;
    // A program that is not there would only say so once the time limit has run out: the
    // process never reports having started, and the wait below is for that.
    if (program.path.isEmpty() || QStandardPaths::findExecutable(program.path).isEmpty())
        co_return std::nullopt;
    const int maxSide = program.maxSide;
    auto preparing = runInBackground([picture, maxSide] { return prepare(picture, maxSide); });
    const std::optional<Prepared> prepared = co_await std::move(preparing);
    if (!prepared)
        co_return std::nullopt;

    QProcess process;
    process.setProgram(program.path);
    process.setArguments(program.arguments);
    process.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("OMP_THREAD_LIMIT"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start();
    const int limitMs = int(program.limit.count());
    auto starting = qCoro(process).waitForStarted(limitMs);
    const bool started = co_await std::move(starting);
    if (!started) {
        process.kill();
        co_return std::nullopt;
    }
    process.write(prepared->png);
    process.closeWriteChannel();
    const int left = qMax(0, limitMs - int(clock.elapsed()));
    auto finishing = qCoro(process).waitForFinished(left);
    const bool finished = co_await std::move(finishing);
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
        co_return std::nullopt;
    }
    const QByteArray output = process.readAllStandardOutput();
    std::optional<QJsonObject> reply = program.output == Output::tesseractTsv
        ? replyFromTsv(output, prepared->scale)
        : replyFromJson(output);
    if (reply && program.output == Output::replyJson)
        reply = scaledReply(*reply, prepared->scale);
    co_return reply;
}

std::optional<QJsonObject> ProcessTextRecognizer::replyFromTsv(const QByteArray &tsv, double scale)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(tsv);
    const QStringList rows = text.split(u'\n');
    if (rows.isEmpty() || !rows.first().startsWith(QLatin1String("level\t")))
        return std::nullopt;
    QJsonArray lines;
    QStringList lineTexts;
    QString currentKey;
    QJsonArray words;
    QStringList wordTexts;
    const auto close = [&] {
        if (!words.isEmpty()) {
            lines.append(QJsonObject{{QStringLiteral("words"), words}});
            lineTexts << wordTexts.join(u' ');
        }
        words = QJsonArray();
        wordTexts.clear();
    };
    for (qsizetype i = 1; i < rows.size(); ++i) {
        const QStringList cells = rows[i].split(u'\t');
        if (cells.size() < 12 || cells[0] != u"5")
            continue;
        const QString word = cells.mid(11).join(u'\t').trimmed();
        if (word.isEmpty())
            continue;
        bool ok[4] = {};
        const double left = cells[6].toDouble(&ok[0]);
        const double top = cells[7].toDouble(&ok[1]);
        const double width = cells[8].toDouble(&ok[2]);
        const double height = cells[9].toDouble(&ok[3]);
        if (!ok[0] || !ok[1] || !ok[2] || !ok[3])
            continue;
        const QString key = cells[2] + u'.' + cells[3] + u'.' + cells[4];
        if (key != currentKey) {
            close();
            currentKey = key;
        }
        words.append(QJsonObject{{QStringLiteral("text"), word},
                                 {QStringLiteral("box"), QJsonArray{left * scale, top * scale, (left + width) * scale,
                                                                    (top + height) * scale}}});
        wordTexts << word;
    }
    close();
    return QJsonObject{{QStringLiteral("text"), lineTexts.join(u'\n')}, {QStringLiteral("lines"), lines}};
}

std::optional<QJsonObject> ProcessTextRecognizer::replyFromJson(const QByteArray &output)
{
    const qsizetype brace = output.indexOf('{');
    if (brace < 0)
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(output.sliced(brace));
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}
