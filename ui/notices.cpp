#include "ui/notices.h"

#include "net/connection_words.h"

namespace {

QString Words(const std::string& sWords) {
    return QString::fromStdString(sWords);
}

std::string Where(const NoticeFacts& facts) {
    return facts.sWhere.toStdString();
}

// What failed, why, and how much of a send went out before it did.
QString Failure(const std::string& sWhat, const NoticeFacts& facts) {
    QString sWords = Words(sWhat) + QLatin1Char('\n') + facts.sReason;
    if (facts.iOf != 0)
        sWords += QLatin1Char('\n') + Words(words::PartlySent(facts.iBytes, facts.iOf));
    return sWords;
}

using WordsOf = QString (*)(const NoticeFacts&);

struct Row {
    NoticeKind kind;
    WordsOf words;
    Showing showing;
    Recorded recorded;
    bool bSpoken;
};

const Row kNotices[] = {
    {NoticeKind::kConnecting,
     [](const NoticeFacts& f) { return Words(words::Connecting(Where(f))); },
     Showing::kWithTheConnection, Recorded::kAsConnectionBegun, true},
    {NoticeKind::kConnected, [](const NoticeFacts& f) { return Words(words::Connected(Where(f))); },
     Showing::kInPlaceOfConnecting, Recorded::kAsNotice, true},
    {NoticeKind::kCouldNotConnect,
     [](const NoticeFacts& f) { return Failure(words::CouldNotConnect(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kLost, [](const NoticeFacts& f) { return Failure(words::Lost(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kClosed,
     [](const NoticeFacts& f) {
         QString sWords = Words(words::ClosedBy(Where(f)));
         if (f.iBytes != 0) sWords += QLatin1Char('\n') + Words(words::AllSent(f.iBytes));
         return sWords;
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kDisconnected,
     [](const NoticeFacts& f) { return Words(words::Disconnected(Where(f))); }, Showing::kNot,
     Recorded::kAsNotice, true},
    {NoticeKind::kBadPort,
     [](const NoticeFacts& f) {
         return QStringLiteral("%1 is not a port number.\nEnter a whole number from 1 to 65535.")
             .arg(Words(words::Quoted(f.sText.toStdString())));
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kBadHost,
     [](const NoticeFacts& f) { return Words(words::NotAHost(f.sText.toStdString())); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kBlankHost,
     [](const NoticeFacts&) {
         return QStringLiteral("No remote host to connect to.\nEnter its name or address.");
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kNotConnected,
     [](const NoticeFacts& f) { return QStringLiteral("No connected to ") + f.sText; },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    {NoticeKind::kEscapeRefused,
     [](const NoticeFacts& f) {
         return QStringLiteral("%1 at %2: %3\nNothing was sent.")
             .arg(f.sText)
             .arg(f.iBytes)
             .arg(f.sReason);
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, true},
    // The reply is spoken, and the transcript has the send.
    {NoticeKind::kSending, [](const NoticeFacts& f) { return Words(words::Sending(f.iBytes)); },
     Showing::kUntilTheReply, Recorded::kNot, false},
    {NoticeKind::kSent, [](const NoticeFacts& f) { return Words(words::Sent(f.iBytes, Where(f))); },
     Showing::kInPlaceOfSending, Recorded::kNot, false},
};

}  // namespace

Notice MakeNotice(NoticeKind kind, const NoticeFacts& facts) {
    for (const Row& row : kNotices) {
        if (row.kind == kind) return {row.words(facts), row.showing, row.recorded, row.bSpoken};
    }
    return {};
}
