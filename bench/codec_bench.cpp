// The codec against Qt's own converters on 64 KiB of text of four kinds.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <string>

#include "codec/utf8.h"

namespace {

constexpr std::size_t kInputBytes = 64 * 1024;

// Repeats a sample until its UTF-8 form fills the input size.
std::string Sample(const char* utf8) {
    std::string text;
    while (text.size() < kInputBytes)
        text += utf8;
    return text;
}

std::string Input(int kind) {
    switch (kind) {
        case 0:
            return Sample("The quick brown fox jumps over the lazy dog; 0123456789.\r\n");
        case 1:
            return Sample(
                "Voil\xC3\xA0 l'\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich, "
                "ni\xC3\xB1o se\xC3\xB1or, \xC3\xA5ngstr\xC3\xB6m gar\xC3\xA7on. ");
        case 2:
            return Sample(
                "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87"
                "\xE7\xAB\xA0\xE3\x80\x81\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE3"
                "\x80\x82");
        default:
            return Sample("ok \xF0\x9F\x98\x80 go \xF0\x9F\x9A\x80 \xF0\x9F\x8E\x89!\xE2\x9C\x85 ");
    }
}

const char* kKinds[] = {"ascii", "latin", "cjk", "emoji"};

void DecodeOwn(benchmark::State& state) {
    const std::string bytes = Input(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(UTF8_Decode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetLabel(kKinds[state.range(0)]);
}

void DecodeQt(benchmark::State& state) {
    const std::string input = Input(static_cast<int>(state.range(0)));
    const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(QString::fromUtf8(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.SetLabel(kKinds[state.range(0)]);
}

void EncodeOwn(benchmark::State& state) {
    const std::string input = Input(static_cast<int>(state.range(0)));
    const std::u16string text = UTF8_Decode(input);
    for (auto _ : state)
        benchmark::DoNotOptimize(UTF8_Encode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.SetLabel(kKinds[state.range(0)]);
}

void EncodeQt(benchmark::State& state) {
    const std::string input = Input(static_cast<int>(state.range(0)));
    const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
    for (auto _ : state)
        benchmark::DoNotOptimize(text.toUtf8());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
    state.SetLabel(kKinds[state.range(0)]);
}

}  // namespace

BENCHMARK(DecodeOwn)->DenseRange(0, 3);
BENCHMARK(DecodeQt)->DenseRange(0, 3);
BENCHMARK(EncodeOwn)->DenseRange(0, 3);
BENCHMARK(EncodeQt)->DenseRange(0, 3);
BENCHMARK_MAIN();
