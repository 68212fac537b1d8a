#include <cstdio>
#include <string>
#include <vector>

#ifdef VELUMIN_GUI
#include <QApplication>

#include "framework/MessageQueue.h"
#include "framework/qt/QtMessagePump.h"
#include "shell/ShellApp.h"
#endif

int main(int argc, char** argv)
{
#ifdef VELUMIN_GUI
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
        CShellApp app(queue);
        if (app.InitInstance(arguments))
            result = QApplication::exec();
        app.ExitInstance();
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
