#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/CoreDumps.h"

#ifdef VELUMIN_GUI
#include <QApplication>

#include "framework/MessageQueue.h"
#include "framework/qt/QtMessagePump.h"
#include "shell/ExitStatus.h"
#include "shell/ShellApp.h"
#endif

#ifdef VELUMIN_GUI
namespace {

bool IsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Started from cron or a timer there is no display at all; Qt would refuse to
// start on its default platform, so such a run goes off screen (and is then
// unattended). A platform chosen by the caller stays.
void ChoosePlatformWithoutDisplay()
{
    if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace
#endif

int main(int argc, char** argv)
{
    // Passwords arrive with the arguments, before anything else is done.
    if (!DisableCoreDumps())
        std::fprintf(stderr, "velumin: core dumps could not be switched off\n");
#ifdef VELUMIN_GUI
    ChoosePlatformWithoutDisplay();
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velumin"));
    QApplication::setOrganizationName(QStringLiteral("Duvarn"));
    CMessageQueue queue;
    CQtMessagePump pump(queue);
    std::vector<std::string> arguments;
    // Qt has taken its own options out of argv.
    const QStringList qtArguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qtArguments.size(); ++i)
        arguments.push_back(qtArguments[i].toLocal8Bit().toStdString());
    int result = 0;
    {
        StartupOptions options;
        options.unattended = IsUnattendedEnvironment();
        CShellApp app(queue, options);
        if (options.unattended)
            app.CatchTerminationSignals();
        if (app.InitInstance(arguments))
            result = QApplication::exec();
        app.ExitInstance();
        if (result == 0)
            result = app.GetExitStatus();
    }
    queue.Shutdown();
    return result;
#else
    std::printf("Velumin %s\n", VELUMIN_VERSION);
    std::printf("usage: velumin [/r | /x] [/a../e] [/rp PATTERN] [/z] [USERID[;PASSWORD]]\n");
    std::printf("This build has no windows (built with VELUMIN_GUI=OFF).\n");
    return 0;
#endif
}
