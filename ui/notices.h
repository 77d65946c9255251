#pragma once

#include <QString>
#include <cstddef>

// The program's own notices in the window, in one table: for each kind, its words, how it stands
// in the result box, whether the transcript records it and whether screen readers hear it. Every
// notice comes from here.
enum class NoticeKind {
    kConnecting,
    kConnected,
    kConnectedWithTls,
    kTlsAgreed,
    kTlsChain,  // the certificates the service sent
    kStartingTls,
    kCouldNotConnect,
    kLost,
    kTlsFailed,
    kCertificateRefused,  // TLS failed on the certificate's check, which the menu can mend
    kClosed,
    kClosedWithoutCloseNotify,
    kDisconnected,
    kBadPort,
    kBadHost,
    kBlankHost,
    kNotConnected,
    kEscapeRefused,
    kSending,
    kSent,
    // A switch of the window's, heard as it is made: the result box's views, escapes, TLS.
    kShowingHex,
    kShowingText,
    kShowingTranscript,
    kShowingLatestBlock,
    kTranscriptCleared,
    kTranscriptSaved,     // the file's name in sText
    kTranscriptNotSaved,  // the file's name in sText, why in sReason
    kNothingSentYet,      // Up or Down in the text box, before anything was sent
    kNoOlderText,         // Up at the oldest text sent
    kNoNewerText,         // Down past the newest
    kEscapesOn,
    kEscapesOff,
    kTlsOn,
    kTlsOff,
    kCheckSkipped,
    kCheckOn,
    kStrictRulesOff,
    kStrictRulesOn,
    kTrusting,
    kClientCertificate,
};

// How a notice stands in the result box, under the latest block, if there is one.
enum class Showing {
    kNot,
    kUntilTheNextClick,
    kWithTheConnection,    // goes when the connection ends
    kInPlaceOfConnecting,  // replaces a kWithTheConnection notice still shown, or not at all
    kUntilTheReply,        // how far a send has got: goes with the next block or click
    kInPlaceOfSending,     // replaces a kUntilTheReply notice still shown, or not at all
};

enum class Recorded {
    kNot,
    kAsNotice,           // on one line, as long as it is
    kAsLines,            // a list, a line an item, that one line would carry off the view's edge
    kAsConnectionBegun,  // the transcript's rule that marks a new connection
};

// What a notice's words are made of; each kind uses what it needs.
struct NoticeFacts {
    QString sWhere = {};        // host:port
    QString sText = {};         // what the person typed, an escape as written, or what TLS agreed
    QString sReason = {};       // why a connection failed; the rule an escape broke
    std::size_t iBytes = 0;     // sent, or the position of an escape
    std::size_t iOf = 0;        // of a send that did not all go out; 0 when none
    bool bChecked = false;      // of TLS: whether the certificate was checked
    QString sCertificate = {};  // of TLS: the subject of the client certificate sent, if one was
    int iRefusedFor = 0;        // of a refused certificate: a KelvaroTlsRefusedFor
    bool bFromTheNextConnect = false;  // a TLS switch made while connected
};

enum class Spoken {
    kNot,
    kAtOnce,
    kUnlessAReplyComes,  // within a moment: a send that a reply answers is heard in the reply
};

// How long a spoken notice matters: a notice of progress (connecting, starting TLS, how far a
// send has got) says nothing once a newer notice of the same connection has come with it.
enum class Lasting {
    kAlways,
    kUntilANewerOne,
};

struct Notice {
    QString sWords;  // a line, or what failed on the first line and why on the next
    Showing showing;
    Recorded recorded;
    Spoken spoken;
};

Notice MakeNotice(NoticeKind kind, const NoticeFacts& facts);
