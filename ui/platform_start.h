#pragma once

#include <signal.h>

#include <QtGlobal>
#include <string>

// Holds back what the window system's start writes to standard error, and bounds how long the
// start may take. Qt reports a window system it cannot reach with several lines of its own and
// then a fatal message, and the display libraries below it write to fd 2 directly: a start that
// fails ends with one line of the program's own that names the cause, and the given status. A
// display that accepts the connection and then never answers (a stopped server, a forwarded
// DISPLAY whose far end is gone) ends the start after kLongestStart. A start that succeeds passes
// on what was held back, as Qt would have printed it; so does one left by an exception. Under
// QT_FATAL_WARNINGS or QT_FATAL_CRITICALS nothing is held back: Qt would abort with it.
//
// Only one can be alive at a time: Qt's message handler and the alarm are process-wide. Both are
// given back when the start ends, and so is the signal mask: the alarm is let through even where
// the parent blocked it.
class PlatformStart {
  public:
    static constexpr unsigned kLongestStartSeconds = 10;

    // sWhat says what is being started ("cannot open the window" is said of it when it fails),
    // in English, translated here; the window module gives it before the window follows the
    // locale, and the program it is loaded into already follows it.
    // bSayWhy false ends a failed start with the status alone, as when the usage text on standard
    // error already says all there is to say.
    PlatformStart(const char* sWhat, int iFailureStatus, bool bSayWhy);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // The platform has started: what was held back goes to standard error.
    void Done() { End(true); }

    // The cause of a failed start, from what was held back: the first line that the last
    // platform tried wrote, without a logging category in front ("Authorization required, but no
    // authorization protocol specified"). Qt tries the platforms of QT_QPA_PLATFORM in turn and
    // says after each one that it could not load it.
    static std::string CauseOfFailure(const std::string& sHeldBack);

  private:
    static void End(bool bPassOn);
    static std::string HeldBack();
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void OnNoAnswer(int);

    static inline std::string sWhat_;
    static inline int iFailureStatus_ = 1;
    static inline bool bSayWhy_ = true;
    static inline bool starting_ = false;
    static inline int savedStderr_ = -1;
    static inline int heldBack_ = -1;
    static inline QtMessageHandler previousHandler_ = nullptr;
    static inline bool bHandlerInstalled_ = false;
    static inline struct sigaction previousAlarm_ {};
    static inline sigset_t previousMask_{};
    // Written by the alarm handler as it stands: nothing may be built there.
    static inline std::string sNoAnswerLine_;
};
