/*
 * Turns a kind of notice and the facts of one event into words, together with how they are to be
 * shown, recorded and spoken. MakeNotice finds the kind's row in kNotices, escapes the facts that
 * come from outside, runs the row's function on that copy, and then escapes what is still
 * unprintable in each line of the result. The rows draw on the shared connection words and on
 * translated window words, with helpers for the endings that several rows have in common. The
 * table is constant and nothing is remembered from one notice to the next.
 */
#include "ui/notices.h"
#include "ui/window_words.h"

#include <QStringList>

#include <algorithm>

#include "codec/escapes.h"
#include "tls/interface.h"
#include "words/connection_words.h"

namespace {

// fromStdString reads UTF-8 and toStdString writes it, so words with letters beyond ASCII have to
// be UTF-8 on the std::string side.
QString Words(const std::string& sWords) {
    return QString::fromStdString(sWords);
}

// The rows are handed the copy made by WithOutsideWordsEscaped, so the place is already escaped
// when it gets here.
std::string Where(const NoticeFacts& facts) {
    return facts.sWhere.toStdString();
}

// What failed, why, and how much of a send went out before it did.
QString Failure(const std::string& sWhat, const NoticeFacts& facts) {
    QString sWords = Words(sWhat) + QLatin1Char('\n') + facts.sReason;
    // iOf is the size of the send that was cut short, and zero leaves the line out. With iBytes
    // 300 and iOf 1000 the added line is PartlySent(300, 1000). An iBytes of 0 with iOf 1000 still
    // gets its line: the test is on iOf, so a send of which nothing went out is told as well.
    if (facts.iOf != 0)
        sWords += QLatin1Char('\n') + Words(words::PartlySent(facts.iBytes, facts.iOf));
    return sWords;
}

// How a close ended, and that all of a send went out before it.
QString Closed(const std::string& sHow, const NoticeFacts& facts) {
    QString sWords = Words(sHow);
    // Here the count alone decides and iOf is not read: a close with iBytes 0 says only how it
    // ended.
    if (facts.iBytes != 0) sWords += QLatin1Char('\n') + Words(words::AllSent(facts.iBytes));
    return sWords;
}

// A TLS switch made while connected applies from the next Connect, and is said to.
QString Switched(const QString& sWhat, const NoticeFacts& facts) {
    // "TLS on" becomes "TLS on, from the next Connect" when the flag is set. The words go in as
    // the argument and not as the pattern, so a percent sign in a file name inside them is left
    // alone.
    return facts.bFromTheNextConnect ? WindowWords::tr("%1, from the next Connect").arg(sWhat)
                                     : sWhat;
}

// What in the host box's menu gets past a refused certificate, for what it was refused.
QString WayPastTheRefusal(int iRefusedFor) {
    // Each answer begins with its own line feed, because the caller appends it straight to the
    // failure's words. The menu entries are named in the text, so a change to an entry's caption
    // has to be made here too.
    switch (iRefusedFor) {
        case KELVARO_TLS_REFUSED_FOR_ISSUER:
            return WindowWords::tr(
                "\nTrust Certificate File\u2026 or Skip Certificate Check, in the host box's "
                "menu, lets it connect.");
        case KELVARO_TLS_REFUSED_FOR_STRICT:
            return WindowWords::tr(
                "\nCheck Without Strict Rules, in the host box's menu, lets it connect with "
                "every other check.");
        // Any other value, zero included, is offered the skipping of the check alone.
        default:
            return WindowWords::tr(
                "\nSkip Certificate Check, in the host box's menu, lets it connect.");
    }
}

using WordsOf = QString (*)(const NoticeFacts&);

// The table fills these fields by position, so their order here and in each row must stay the
// same. The words are a plain function pointer, which a lambda converts to only while it captures
// nothing: whatever a row needs must come in through the facts.
struct Row {
    NoticeKind kind;
    WordsOf words;
    Showing showing;
    Recorded recorded;
    Spoken spoken;
};

// Rows are found by kind, so their order carries no meaning, but a second row for the same kind
// would never be reached. Because the words are functions, tr() runs when a notice is made and not
// when the table is set up, and so uses the translation in force at that moment. What sText and
// iBytes hold differs from kind to kind; the row's function shows how they are read.
const Row kNotices[] = {
    {NoticeKind::kConnecting,
     [](const NoticeFacts& f) { return Words(words::Connecting(Where(f))); },
     Showing::kWithTheConnection, Recorded::kAsConnectionBegun, Spoken::kAtOnce},
    {NoticeKind::kConnected, [](const NoticeFacts& f) { return Words(words::Connected(Where(f))); },
     Showing::kInPlaceOfConnecting, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kConnectedWithTls,
     [](const NoticeFacts& f) {
         // The certificate is one of the facts escaped beforehand; sText is not, and relies on the
         // escaping of the finished lines.
         return Words(words::ConnectedWithTls(Where(f), f.sText.toStdString(), f.bChecked,
                                              f.sCertificate.toStdString()));
     },
     Showing::kInPlaceOfConnecting, Recorded::kAsNotice, Spoken::kAtOnce},
    // In full for the record; a fingerprint read aloud helps nobody.
    {NoticeKind::kTlsAgreed, [](const NoticeFacts& f) { return f.sText; }, Showing::kNot,
     Recorded::kAsLines, Spoken::kNot},
    {NoticeKind::kTlsChain, [](const NoticeFacts& f) { return f.sText; }, Showing::kNot,
     Recorded::kAsLines, Spoken::kNot},
    {NoticeKind::kStartingTls, [](const NoticeFacts&) { return Words(words::StartingTls()); },
     Showing::kWithTheConnection, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kCouldNotConnect,
     [](const NoticeFacts& f) { return Failure(words::CouldNotConnect(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kLost, [](const NoticeFacts& f) { return Failure(words::Lost(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kTlsFailed,
     [](const NoticeFacts& f) { return Failure(words::TlsFailed(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kCertificateRefused,
     [](const NoticeFacts& f) {
         // The same words as for kTlsFailed, followed by the way past the refusal, which comes
         // last, after the reason and any line about a partial send.
         return Failure(words::TlsFailed(Where(f)), f) + WayPastTheRefusal(f.iRefusedFor);
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kClosed, [](const NoticeFacts& f) { return Closed(words::ClosedBy(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kClosedWithoutCloseNotify,
     [](const NoticeFacts& f) { return Closed(words::ClosedWithoutCloseNotify(Where(f)), f); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kDisconnected,
     [](const NoticeFacts& f) { return Words(words::Disconnected(Where(f))); }, Showing::kNot,
     Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kBadPort,
     [](const NoticeFacts& f) {
         // sText is what was entered as the port, as text, so that it can be quoted back even when
         // it is no number at all.
         return WindowWords::tr("%1 is not a port number.\nEnter a whole number from 1 to 65535.")
             .arg(Words(words::Quoted(f.sText.toStdString())));
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kBadHost,
     [](const NoticeFacts& f) { return Words(words::NotAHost(f.sText.toStdString())); },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kBlankHost,
     [](const NoticeFacts&) {
         return WindowWords::tr("No remote host to connect to.\nEnter its name or address.");
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kNotConnected,
     [](const NoticeFacts& f) { return WindowWords::tr("No connected to ") + f.sText; },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    {NoticeKind::kEscapeRefused,
     [](const NoticeFacts& f) {
         // iBytes is a position in the text here, not a count of bytes sent. The three values go
         // into one arg() call, which fills all the places in a single pass; with chained calls, a
         // "%2" typed by the person and quoted in sText would be taken for a place to fill.
         return WindowWords::tr("%1 at %2: %3\nNothing was sent.")
             .arg(f.sText, QString::number(f.iBytes), f.sReason);
     },
     Showing::kUntilTheNextClick, Recorded::kAsNotice, Spoken::kAtOnce},
    // The transcript has the send. A reply is heard in its stead; a send that gets none is heard
    // too, once it has gone out, so that nobody is left wondering whether it did.
    {NoticeKind::kSending, [](const NoticeFacts& f) { return Words(words::Sending(f.iBytes)); },
     Showing::kUntilTheReply, Recorded::kNot, Spoken::kNot},
    {NoticeKind::kSent, [](const NoticeFacts& f) { return Words(words::Sent(f.iBytes, Where(f))); },
     Showing::kInPlaceOfSending, Recorded::kNot, Spoken::kUnlessAReplyComes},
    // The switches show for themselves: they are heard and nothing more.
    {NoticeKind::kShowingHex,
     [](const NoticeFacts&) { return WindowWords::tr("Showing the bytes in hex"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kShowingText,
     [](const NoticeFacts&) { return WindowWords::tr("Showing the text"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kShowingTranscript,
     [](const NoticeFacts&) { return WindowWords::tr("Showing the transcript"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kShowingLatestBlock,
     [](const NoticeFacts&) { return WindowWords::tr("Showing the latest block"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kTranscriptCleared,
     [](const NoticeFacts&) { return WindowWords::tr("Transcript cleared"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kTranscriptSaved,
     [](const NoticeFacts& f) { return WindowWords::tr("Transcript saved in %1").arg(f.sText); },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kTranscriptNotSaved,
     [](const NoticeFacts& f) {
         // One arg() call for both values again, as a file name may itself contain "%2".
         return WindowWords::tr("The transcript could not be saved in %1\n%2")
             .arg(f.sText, f.sReason);
     },
     Showing::kNot, Recorded::kNot, Spoken::kNot},
    {NoticeKind::kNothingSentYet,
     [](const NoticeFacts&) { return WindowWords::tr("Nothing sent yet"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kNoOlderText,
     [](const NoticeFacts&) { return WindowWords::tr("No older text sent"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kNoNewerText,
     [](const NoticeFacts&) { return WindowWords::tr("No newer text sent"); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kEscapesOn, [](const NoticeFacts&) { return WindowWords::tr("Escapes on"); },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kEscapesOff, [](const NoticeFacts&) { return WindowWords::tr("Escapes off"); },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kTlsOn,
     [](const NoticeFacts& f) { return Switched(WindowWords::tr("TLS on"), f); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kTlsOff,
     [](const NoticeFacts& f) { return Switched(WindowWords::tr("TLS off"), f); }, Showing::kNot,
     Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kCheckSkipped,
     [](const NoticeFacts& f) { return Switched(WindowWords::tr("Certificate check skipped"), f); },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kCheckOn,
     [](const NoticeFacts& f) { return Switched(WindowWords::tr("Certificate check on"), f); },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kStrictRulesOff,
     [](const NoticeFacts& f) {
         return Switched(WindowWords::tr("Checking without the strict rules"), f);
     },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kStrictRulesOn,
     [](const NoticeFacts& f) {
         return Switched(WindowWords::tr("Checking with the strict rules"), f);
     },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kTrusting,
     [](const NoticeFacts& f) {
         // The file name is put in first and the ending is added after it: with sText "ca.pem"
         // while connected, "Trusting the certificates in ca.pem, from the next Connect".
         return Switched(WindowWords::tr("Trusting the certificates in %1").arg(f.sText), f);
     },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
    {NoticeKind::kClientCertificate,
     [](const NoticeFacts& f) {
         return Switched(WindowWords::tr("Sending the client certificate in %1").arg(f.sText), f);
     },
     Showing::kNot, Recorded::kNot, Spoken::kAtOnce},
};

}  // namespace

namespace {

// Each line of a notice with what is unprintable escaped. The words of outside (a host text, why
// a connection failed, a certificate's subject) are escaped whole before the notice is made of
// them, so that a line feed inside one never starts a line of its own; what the person typed, or
// what TLS agreed (a line a setting, the certificates' names already escaped), keeps its lines.
QString EscapedLines(const QString& sWords) {
    // Splitting comes first so that the line feeds that lay out the notice are never put to the
    // test below. Empty lines are kept, and join puts back exactly the line feeds that split took
    // out.
    QStringList lines = sWords.split(QLatin1Char('\n'));
    for (QString& sLine : lines) {
        // One unprintable character is enough to send the whole line through the escaping; a line
        // without any is left untouched. The test looks at UTF-16 units, so a character beyond
        // U+FFFF is asked about as its two halves.
        if (std::ranges::any_of(sLine, [](QChar c) { return IsUnprintable(c.unicode()); })) {
            sLine = QString::fromStdString(WithUnprintableEscaped(sLine.toStdString()));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Unlike EscapedLines this does not split, so a line feed is handed to the escaping along with the
// rest.
QString Escaped(const QString& sOutside) {
    return QString::fromStdString(WithUnprintableEscaped(sOutside.toStdString()));
}

// The facts are taken by value, so the escaping changes a copy and the caller's own facts stay as
// they were.
NoticeFacts WithOutsideWordsEscaped(NoticeFacts facts) {
    // The list holds pointers to the fields, so that the loop writes back into them. A new field
    // that carries words from outside has to be added here, or a line feed in it would break the
    // notice into extra lines.
    for (QString* sOutside : {&facts.sWhere, &facts.sReason, &facts.sCertificate})
        *sOutside = Escaped(*sOutside);
    return facts;
}

}  // namespace

Notice MakeNotice(NoticeKind kind, const NoticeFacts& facts) {
    for (const Row& row : kNotices) {
        if (row.kind == kind) {
            // The order matters: outside words are escaped before the row's function joins them
            // with its own line feeds, since afterwards the two could not be told apart. A reason
            // made of "a", a line feed and "b" thus stays on the one line that Failure gives it.
            return {EscapedLines(row.words(WithOutsideWordsEscaped(facts))), row.showing,
                    row.recorded, row.spoken};
        }
    }
    // A kind that has no row gets a value-initialised Notice, so a new kind needs its row in the
    // table before it can say anything.
    return {};
}
