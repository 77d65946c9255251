#include "ui/transcript_text.h"

#include <QDateTime>

#include "codec/utf8.h"
#include "ui/hex_dump.h"
#include "ui/window_words.h"
#include "words/connection_words.h"

namespace {

QString Time(Transcript::Clock::time_point when) {
    // QDateTime is given whole milliseconds, so anything finer is cut off, not rounded: 1.9996 s
    // after the epoch ends in .999.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss.zzz"));
}

QString Bytes(std::size_t iSize) {
    return QString::fromStdString(words::ByteCount(iSize));
}

QString What(const Transcript::Entry& entry) {
    const QString sText = QString::fromStdU16String(entry.sText);
    switch (entry.kind) {
        case Transcript::kConnecting:
            return WindowWords::tr("\u2500\u2500 Connecting to %1 \u2500\u2500").arg(sText);
        case Transcript::kSent:
            return WindowWords::tr("\u2192 sent %1").arg(Bytes(entry.iSize));
        case Transcript::kNotSent:
            return WindowWords::tr("\u2192 not sent %1").arg(Bytes(entry.iSize));
        case Transcript::kReceived:
            return WindowWords::tr("\u2190 received %1").arg(Bytes(entry.iSize));
        case Transcript::kNotice:
            return sText;
    }
    return sText;
}

// The time first: the times then stand in one column however long what follows is, with no run
// of blanks before them for a braille display to pan over. A list's items after the first stand
// under it, set in.
QString Heading(const Transcript::Entry& entry) {
    QString sWhat = What(entry);
    if (entry.bytes.size() < entry.iSize && entry.kind != Transcript::kNotSent) {
        sWhat += WindowWords::tr(" (the first %1 kept)").arg(entry.bytes.size());
    }
    sWhat.replace(QLatin1Char('\n'), QStringLiteral("\n  "));
    return Time(entry.when) + QStringLiteral("  ") + sWhat + QLatin1Char('\n');
}

}  // namespace

void AddEntry(BoxText& text, const Transcript::Entry& entry, bool bHex) {
    text.AddLines(Heading(entry));
    // An empty send has no content to show; its heading says so.
    if (entry.bytes.empty()) return;
    if (bHex) {
        text.AddLines(HexDump(entry.bytes));
    } else if (entry.kind == Transcript::kSent) {
        // A send is recorded without text, so its bytes are decoded here.
        text.AddReceived(UTF8_Decode(entry.bytes));
    } else {
        // Decoding the bytes again would lose characters split between blocks and any ending added
        // by LastBlockEndsWith.
        text.AddReceived(entry.sText);
    }
}

QString DroppedLine(const Transcript& transcript) {
    if (transcript.DroppedEntries() == 0) return {};
    return WindowWords::tr("(%1 earlier entries, %2 bytes, dropped)")
        .arg(transcript.DroppedEntries())
        .arg(transcript.DroppedBytes());
}

QString TranscriptAsText(const Transcript& transcript, bool bHex) {
    BoxText shown(BoxText::kLinesPerParagraph);
    if (const QString sDropped = DroppedLine(transcript); !sDropped.isEmpty()) {
        shown.AddLines(sDropped);
    }
    for (std::size_t i = transcript.FirstNumber(); i < transcript.EndNumber(); ++i) {
        AddEntry(shown, transcript.At(i), bHex);
    }
    return shown.PlainText();
}
