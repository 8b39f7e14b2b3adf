// The decoders on the test corpus that scripts/make-corpus.py makes (photographed codes, kind by
// kind), printing JSON for bench/run-all:
//
//   bench_corpus CORPUS_DIR
//
// still:  each picture read as a still image (Ctrl+O, a dropped file, korvane-code scan) by zbar at
//         scan density 3, zbar at density 1, ZXing-cpp and the default: for each decoder and kind,
//         the pictures in which every code was read, the pictures with a QR read that is none of
//         its codes, and the CPU time the reads took;
// camera: each picture as a 1280x720 camera frame, one after another, through the camera's
//         decoders (video mode): zbar alone as the system configures it against the default; only
//         the CPU time counts here (the video cache holds back codes seen a moment before).
//
// CPU time is the thread's own, so other work on a shared machine counts less than in wall time;
// the decoders take turns on each picture so a busy spell falls on all of them alike.

#include "FrameDecoder.h"
#include "ZbarBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

namespace {

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Picture {
    QString file;
    QString kind;
    QStringList texts;   // the QR text of each code in it
    QImage grey;
};

struct Tally {
    int pictures = 0;
    int found = 0;     // every code of the picture read
    int strange = 0;   // a QR read that is none of the picture's codes
    double cpuMs = 0;

    QJsonObject json() const
    {
        return {{QStringLiteral("pictures"), pictures},
                {QStringLiteral("found"), found},
                {QStringLiteral("strange"), strange},
                {QStringLiteral("cpu_ms"), cpuMs}};
    }
};

// A still-picture decoder under test: its name and how it reads a grey picture.
struct Reader {
    QString name;
    std::function<QList<DecodedSymbol>(const QImage&)> read;
};

QList<DecodedSymbol> symbolsOf(const DecoderBackend::Found& found)
{
    return found.symbols;
}

std::optional<QList<Picture>> loadCorpus(const QString& folder)
{
    QFile manifest(folder + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QList<Picture> pictures;
    QTextStream in(&manifest);
    while (!in.atEnd()) {
        const QStringList fields = in.readLine().split(u'\t');
        if (fields.size() < 2)
            continue;
        Picture picture{fields[0], fields[1], fields.mid(2), {}};
        picture.grey = QImage(folder + u'/' + picture.file).convertToFormat(QImage::Format_Grayscale8);
        if (picture.grey.isNull()) {
            std::fprintf(stderr, "bench_corpus: cannot read %s\n", qPrintable(picture.file));
            return std::nullopt;
        }
        pictures.append(std::move(picture));
    }
    return pictures;
}

// Counts one read of `picture` into `tally`; true when every code of the picture was read.
bool count(Tally& tally, const Picture& picture, const QList<DecodedSymbol>& symbols, double cpuMs)
{
    QSet<QString> read;
    for (const DecodedSymbol& symbol : symbols) {
        if (symbol.type == QLatin1String("QR-Code"))
            read.insert(symbol.data);
    }
    bool all = true;
    for (const QString& text : picture.texts)
        all = all && read.contains(text);
    const bool found = !picture.texts.isEmpty() && all;
    ++tally.pictures;
    tally.found += found;
    for (const QString& text : picture.texts)
        read.remove(text);
    tally.strange += !read.isEmpty();
    tally.cpuMs += cpuMs;
    return found;
}

// Per decoder and kind the tallies; per picture the decoders that read all of it ("pictures").
QJsonObject still(const QList<Picture>& pictures)
{
    ZbarBackend zbarDense(false, 1);
    FrameDecoder zbar(FrameDecoder::Mode::Still, FrameDecoder::Backend::Zbar);
    FrameDecoder zxing(FrameDecoder::Mode::Still, FrameDecoder::Backend::Zxing);
    FrameDecoder automatic(FrameDecoder::Mode::Still, FrameDecoder::Backend::Auto);
    const QList<Reader> readers{
        {QStringLiteral("zbar-density-3"), [&](const QImage& grey) { return zbar.decode(grey); }},
        {QStringLiteral("zbar-density-1"),
         [&](const QImage& grey) {
             return symbolsOf(zbarDense.scan(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine())));
         }},
        {QStringLiteral("zxing"), [&](const QImage& grey) { return zxing.decode(grey); }},
        {QStringLiteral("auto"), [&](const QImage& grey) { return automatic.decode(grey); }},
    };

    QHash<QString, QHash<QString, Tally>> tallies;   // decoder -> kind -> tally
    QJsonArray perPicture;
    for (qsizetype p = 0; p < pictures.size(); ++p) {
        const Picture& picture = pictures[p];
        QJsonArray readBy;
        for (qsizetype turn = 0; turn < readers.size(); ++turn) {
            const Reader& reader = readers[(p + turn) % readers.size()];
            const double before = threadCpuMs();
            const QList<DecodedSymbol> symbols = reader.read(picture.grey);
            const double spent = threadCpuMs() - before;
            if (count(tallies[reader.name][picture.kind], picture, symbols, spent))
                readBy.append(reader.name);
        }
        perPicture.append(QJsonObject{{QStringLiteral("file"), picture.file},
                                      {QStringLiteral("kind"), picture.kind},
                                      {QStringLiteral("read_by"), readBy}});
        if ((p + 1) % 50 == 0)
            std::fprintf(stderr, "bench_corpus: %lld of %lld pictures\n", qlonglong(p + 1), qlonglong(pictures.size()));
    }
    QJsonObject decoders;
    for (auto decoder = tallies.cbegin(); decoder != tallies.cend(); ++decoder) {
        QJsonObject kinds;
        for (auto kind = decoder->cbegin(); kind != decoder->cend(); ++kind)
            kinds.insert(kind.key(), kind->json());
        decoders.insert(decoder.key(), kinds);
    }
    return {{QStringLiteral("decoders"), decoders}, {QStringLiteral("pictures"), perPicture}};
}

QJsonObject camera(const QList<Picture>& pictures)
{
    FrameDecoder zbar(FrameDecoder::Mode::Video, FrameDecoder::Backend::Zbar);
    FrameDecoder automatic(FrameDecoder::Mode::Video, FrameDecoder::Backend::Auto);
    Tally zbarTally, autoTally;
    for (qsizetype p = 0; p < pictures.size(); ++p) {
        const QImage& frame = pictures[p].grey;
        if (frame.width() != 1280 || frame.height() != 720)
            continue;
        for (int turn = 0; turn < 2; ++turn) {
            const bool zbarTurn = (p + turn) % 2 == 0;
            FrameDecoder& decoder = zbarTurn ? zbar : automatic;
            const double before = threadCpuMs();
            const QList<DecodedSymbol> symbols = decoder.decode(frame);
            const double spent = threadCpuMs() - before;
            count(zbarTurn ? zbarTally : autoTally, pictures[p], symbols, spent);
        }
    }
    return {{QStringLiteral("zbar"), zbarTally.json()}, {QStringLiteral("auto"), autoTally.json()}};
}

}   // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench_corpus CORPUS_DIR (made by scripts/make-corpus.py)\n");
        return 2;
    }
    const std::optional<QList<Picture>> pictures = loadCorpus(args[1]);
    if (!pictures || pictures->isEmpty()) {
        std::fprintf(stderr, "bench_corpus: no corpus in %s\n", qPrintable(args[1]));
        return 2;
    }
    const QJsonObject result{{QStringLiteral("still"), still(*pictures)},
                             {QStringLiteral("camera"), camera(*pictures)}};
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}
