#pragma once
// Qt's own warnings (a session without a runtime folder, a window manager's
// size hints) mean nothing to the member. A run nobody watches reports on
// standard error, and cron mails that report: there they are dropped, unless
// VELUMIN_QT_MESSAGES asks for them. A run on a desktop keeps Qt's handling.
//
// Qt has one message handler per process, so this is installed once, by the
// program's main, before the application object (which warns while it is made).

class CQtMessageFilter {
public:
    static constexpr const char* kKeepVariable = "VELUMIN_QT_MESSAGES";

    static void Install(bool quiet);
    // Once the platform is known the run may turn out unattended after all.
    static void SetQuiet(bool quiet);
    static bool IsQuiet();
};
