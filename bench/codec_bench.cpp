// The codec's two paths against Qt's own converters on 64 KiB of text of several kinds: the
// scalar loop, the path the program takes on this machine, and Qt.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <random>
#include <string>
#include <vector>

#include "codec/utf8.h"
#include "codec/utf8_paths.h"

namespace {

// Six benchmarks, decode and encode each by the scalar path, the program's own entry point and Qt,
// run over one shared table of samples. The benchmark argument is an index into that table:
// InputOf turns it into a sample, the benchmark prepares its source text, and Measure times the
// conversion alone and reports the rate. The samples come from fixed seeds and literals, so runs
// can be compared with each other.
constexpr std::size_t kInputBytes = 64 * 1024;

// Repeats a sample until its UTF-8 form fills the input size.
std::string Repeated(const char* utf8) {
    std::string text;
    // Whole samples are appended, so no multi-byte sequence is cut at the end and the result may
    // run slightly over: the 58-byte ascii sample is added 1130 times, giving 65540 bytes. An
    // empty sample would never end the loop.
    while (text.size() < kInputBytes)
        text += utf8;
    return text;
}

// Words drawn at random, so that no pattern repeats for the branch predictor to learn.
std::string Shuffled(const std::vector<std::string>& words) {
    // The fixed seed gives the same word order on every run. The list must not be empty, since its
    // size is the divisor below.
    std::mt19937 random(42);
    std::string text;
    while (text.size() < kInputBytes) {
        text += words[random() % words.size()];
        text += ' ';
    }
    return text;
}

// Bytes of every value at random, as a binary reply is: mostly not UTF-8 at all.
std::string RandomBytes() {
    std::mt19937 random(7);
    std::string bytes(kInputBytes, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    return bytes;
}

struct Input {
    const char* name;
    // Raw input bytes despite the name: random-bytes and latin1 are not valid UTF-8. They may
    // include zero bytes, so the length has to travel with them.
    std::string utf8;
};

const std::vector<Input>& Inputs() {
    // Built once, on the first call, and kept until exit, so references into it stay valid. The
    // position of an entry is its benchmark argument.
    static const std::vector<Input> inputs = {
        {"ascii", Repeated("The quick brown fox jumps over the lazy dog; 0123456789.\r\n")},
        {"json", Repeated("{\"id\": 4711, \"name\": \"Ren\xC3\xA9\", \"city\": \"Z\xC3\xBCrich\", "
                          "\"tags\": [\"caf\xC3\xA9\", \"ok\"], \"active\": true}\r\n")},
        {"latin", Repeated("Voil\xC3\xA0 l'\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich, "
                           "ni\xC3\xB1o se\xC3\xB1or, \xC3\xA5ngstr\xC3\xB6m gar\xC3\xA7on. ")},
        {"cyrillic", Repeated("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBC\xD0\xB8"
                              "\xD1\x80! \xD0\xA1\xD1\x8A\xD0\xB5\xD1\x88\xD1\x8C \xD0\xB5\xD1\x89"
                              "\xD1\x91. ")},
        {"cjk", Repeated("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87"
                         "\xE7\xAB\xA0\xE3\x80\x81\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE3"
                         "\x80\x82")},
        {"emoji",
         Repeated("ok \xF0\x9F\x98\x80 go \xF0\x9F\x9A\x80 \xF0\x9F\x8E\x89!\xE2\x9C\x85 ")},
        {"latin-shuffled", Shuffled({"Voil\xC3\xA0", "l'\xC3\xA9t\xC3\xA9", "\xC3\xA0",
                                     "Z\xC3\xBCrich,", "ni\xC3\xB1o", "se\xC3\xB1or,",
                                     "\xC3\xA5ngstr\xC3\xB6m", "gar\xC3\xA7on.", "und", "le",
                                     "Stra\xC3\x9F"
                                     "e",
                                     "S\xC3\xA3o", "Paulo", "cr\xC3\xA8me",
                                     "br\xC3\xBBl\xC3\xA9"
                                     "e"})},
        {"random-bytes", RandomBytes()},
        // French in Latin-1, as a legacy service sends it: each accented letter a lone byte.
        {"latin1", Repeated("Voil\xE0 l'\xE9t\xE9 \xE0 Z\xFCrich, ni\xF1o se\xF1or, "
                            "\xE5ngstr\xF6m gar\xE7on, cr\xE8me br\xFBl\xE9e. ")},
        {"emoji-shuffled", Shuffled({"ok", "\xF0\x9F\x98\x80", "go", "\xF0\x9F\x9A\x80",
                                     "\xF0\x9F\x8E\x89!", "\xE2\x9C\x85", "fine",
                                     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", "a", "\xE2\x9D\xA4"})},
    };
    return inputs;
}

const Input& InputOf(const benchmark::State& state) {
    // The index is not checked; the registered ranges keep it inside the table.
    return Inputs()[static_cast<std::size_t>(state.range(0))];
}

template <typename Convert>
void Measure(benchmark::State& state, Convert convert) {
    // Only this loop is timed. Each pass also creates and destroys the result, so its allocation
    // counts; DoNotOptimize keeps the compiler from dropping the unused conversion.
    for (auto _ : state)
        benchmark::DoNotOptimize(convert());
    // The encoders too are rated by the sample's byte count, not by their UTF-16 input, so both
    // directions share one scale.
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * InputOf(state).utf8.size()));
    state.SetLabel(InputOf(state).name);
}

void DecodeScalar(benchmark::State& state) {
    const std::string& bytes = InputOf(state).utf8;
    Measure(state, [&] { return utf8_paths::Decode(utf8_paths::Path::kScalar, bytes); });
}

void DecodeFastest(benchmark::State& state) {
    const std::string& bytes = InputOf(state).utf8;
    Measure(state, [&] { return UTF8_Decode(bytes); });
}

void DecodeQt(benchmark::State& state) {
    const std::string& input = InputOf(state).utf8;
    // The copy into Qt's type is made before timing starts.
    const QByteArray bytes(input.data(), static_cast<qsizetype>(input.size()));
    Measure(state, [&] { return QString::fromUtf8(bytes); });
}

void EncodeScalar(benchmark::State& state) {
    // Decoded outside the timed loop, so only the encoding is measured.
    const std::u16string text = UTF8_Decode(InputOf(state).utf8);
    Measure(state, [&] { return utf8_paths::Encode(utf8_paths::Path::kScalar, text); });
}

void EncodeFastest(benchmark::State& state) {
    const std::u16string text = UTF8_Decode(InputOf(state).utf8);
    Measure(state, [&] { return UTF8_Encode(text); });
}

void EncodeQt(benchmark::State& state) {
    const std::string& input = InputOf(state).utf8;
    // Here Qt's own decoder makes the text, so for invalid samples it need not equal what the
    // other two encoders are given.
    const QString text = QString::fromUtf8(input.data(), static_cast<qsizetype>(input.size()));
    Measure(state, [&] { return text.toUtf8(); });
}

// Index of the last entry in Inputs(), ten entries counted from 0. It has to change with the
// table: too high reads past the end, too low leaves samples unmeasured.
const int kLastInput = 9;

}  // namespace

// DenseRange includes both ends, so each function is run once for each of the ten samples.
BENCHMARK(DecodeScalar)->DenseRange(0, kLastInput);
BENCHMARK(DecodeFastest)->DenseRange(0, kLastInput);
BENCHMARK(DecodeQt)->DenseRange(0, kLastInput);
BENCHMARK(EncodeScalar)->DenseRange(0, kLastInput);
BENCHMARK(EncodeFastest)->DenseRange(0, kLastInput);
BENCHMARK(EncodeQt)->DenseRange(0, kLastInput);
BENCHMARK_MAIN();
