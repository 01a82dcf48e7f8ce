// The login dialogs encode one address of up to 119 bytes at version 7, level M, reading about
// 11.5 KB of tables for it. This measures that call and the picture drawn from it.

#include "foundation/util/qrcode/qrcode.h"
#include "foundation/util/qrcode/qrpicture.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

QByteArray longestText()
{
    // An address of the service's log-in page, padded to the longest text the picture takes.
    QByteArray text = "http://127.0.0.1:52221/yz_duanxin/action_log.asp?action=find_user&lid=1&fujiama=ABC1234";
    while (text.size() < tavelro::QrPictureMaxBytes)
        text.append(char('0' + text.size() % 10));
    return text;
}

void encodeVersion7(benchmark::State &state)
{
    const QByteArray text = longestText();
    for (auto _ : state) {
        CQrcode encoder;
        encoder.SetEccLevel('M');
        encoder.SetMode('B');
        encoder.SetVersion(7);
        QrModules modules = encoder.Encode(text);
        if (modules.size() != 45)
            state.SkipWithError("encoding failed: are the tables beside the program?");
        benchmark::DoNotOptimize(modules);
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(encodeVersion7);

void drawPicture(benchmark::State &state)
{
    const QByteArray text = longestText();
    for (auto _ : state) {
        QImage picture = tavelro::drawQrPicture(text);
        benchmark::DoNotOptimize(picture);
    }
}
BENCHMARK(drawPicture);

} // namespace

int main(int argc, char **argv)
{
    // The encoder finds its tables beside the program, which needs the application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
