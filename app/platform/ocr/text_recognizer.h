#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// Text recognition of a picture. The reply is one object: "text" (the lines joined with "\n")
// and "lines" (per line an object with "words", per word "text" and "box", the list left, top,
// right, bottom in pixels of the picture as displayed, its EXIF orientation applied).
class TextRecognizer
{
public:
    virtual ~TextRecognizer() = default;
    // The reply for the picture file's bytes; none when nothing could be recognised (no program,
    // no language, a picture it cannot read, its time limit). UI thread.
    virtual QCoro::Task<std::optional<QJsonObject>> recognise(QByteArray picture) = 0;
};

// Recognition by a child program: the picture, its orientation applied and its long side at
// most maxSide, goes as a PNG to the program's standard input; its standard output is read as
// tesseract's TSV or as the reply object itself (from its first "{"). Writing, closing and
// reading together get the time limit, then the program is killed. The program gets its
// arguments as a list, never through a shell; standard error is dropped.
class ProcessTextRecognizer final : public TextRecognizer
{
public:
    enum class Output { tesseractTsv, replyJson };
    struct Program
    {
        QString path; // empty: no recognition
        QStringList arguments;
        Output output = Output::tesseractTsv;
        std::chrono::milliseconds limit{20'000};
        int maxSide = 4096;
    };

    // The installed tesseract with its English words, reading standard input, writing TSV.
    static Program tesseract();

    explicit ProcessTextRecognizer(Program program = tesseract());
    QCoro::Task<std::optional<QJsonObject>> recognise(QByteArray picture) override;

    // tesseract's TSV as the reply: words by block, paragraph and line, boxes times scale.
    static std::optional<QJsonObject> replyFromTsv(const QByteArray &tsv, double scale);
    // The JSON object from the output's first "{" to its end; none without one.
    static std::optional<QJsonObject> replyFromJson(const QByteArray &output);

private:
    Program m_program;
};
