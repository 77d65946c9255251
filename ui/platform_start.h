#pragma once

#include <signal.h>

#include <QtGlobal>

// Holds back what the window system's start writes to standard error: Qt reports a window system
// it cannot reach with several lines of its own and then a fatal message, and the display
// libraries below it write to fd 2 directly. A start that fails in the known way ends with the
// caller's one line instead; one that fails any other way (an exception, an abort asked for by
// QT_FATAL_WARNINGS) shows everything that was held back. Later messages go where they always go.
//
// Only one can be alive at a time: Qt's message handler and the abort handler are process-wide.
class PlatformStart {
  public:
    explicit PlatformStart(void (*onFailure)());
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // The platform has started: what was held back is dropped.
    void Done() { End(false); }

  private:
    static void End(bool bShowHeldBack);
    static void ShowHeldBack();
    static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static void OnAbort(int);

    static inline void (*onFailure_)() = nullptr;
    static inline bool starting_ = false;
    static inline int savedStderr_ = -1;
    static inline int heldBack_ = -1;
    static inline QtMessageHandler previousHandler_ = nullptr;
    static inline struct sigaction previousAbort_ {};
};
