#include "ui/transcript_text.h"

#include <QDateTime>

#include "codec/utf8.h"
#include "ui/hex_dump.h"
#include "ui/line_breaks.h"
#include "ui/paragraphs.h"

namespace {

QString Time(Transcript::Clock::time_point when) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString Heading(const Transcript::Entry& entry) {
    const bool bSent = entry.kind == Transcript::kSent;
    QString heading = Time(entry.when) + (bSent ? QStringLiteral(" \u2192 sent %1 bytes")
                                                : QStringLiteral(" \u2190 received %1 bytes"))
                                             .arg(entry.iSize);
    if (entry.bytes.size() < entry.iSize) {
        heading += QStringLiteral(" (the first %1 kept)").arg(entry.bytes.size());
    }
    return heading + QLatin1Char('\n');
}

QString Content(const Transcript::Entry& entry, bool bHex) {
    if (bHex) return HexDump(entry.bytes) + QLatin1Char('\n');
    if (entry.kind == Transcript::kSent) return LineBreaksForTheBox(UTF8_Decode(entry.bytes));
    return LineBreaksForTheBox(entry.sText);
}

QString TranscriptText(const Transcript& transcript, bool bHex) {
    QString shown;
    if (transcript.DroppedEntries() != 0) {
        shown += QStringLiteral("(%1 earlier entries, %2 bytes, dropped)\n")
                     .arg(transcript.DroppedEntries())
                     .arg(transcript.DroppedBytes());
    }
    for (const Transcript::Entry& entry : transcript.Entries()) {
        if (entry.kind == Transcript::kNotice) {
            shown += Time(entry.when) + QLatin1Char(' ') + QString::fromStdU16String(entry.sText) +
                     QLatin1Char('\n');
            continue;
        }
        shown += Heading(entry);
        // An empty send has no content to show; its heading says so.
        if (!entry.bytes.empty()) shown += Content(entry, bHex);
    }
    return shown;
}

}  // namespace

// A transcript holds up to 1 MiB of lines, often short ones: in paragraphs it shows many times
// faster.
QString TranscriptForTheBox(const Transcript& transcript, bool bHex) {
    return InParagraphsOf16Lines(TranscriptText(transcript, bHex));
}
