#include "GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

#include "WindowWatcher.h"
#include "platform/Codepage.h"

namespace {

// The screen the tests' windows open on: a small laptop's, 1280 by 800.
// The offscreen platform takes it from a file of its own; its windows have
// no frame, so a window's frame is its own rectangle.
QByteArray OffscreenWithSmallScreen(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(R"({"windowFrameMargins": false,
                       "screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 800,
                                    "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    return "offscreen:configfile=" + QFile::encodeName(path);
}

// gtest_main owns main(), so the application is made by a test environment,
// before the first test, on the main thread.
class QtApplicationEnvironment : public testing::Environment {
public:
    void SetUp() override
    {
        // One file per test process: ctest runs them side by side.
        m_screenFile = QDir(QDir::tempPath()).filePath(QStringLiteral("velumin-test-screen-%1.json").arg(::getpid()));
        const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
        if (platform.isEmpty() || platform == "offscreen")
            qputenv("QT_QPA_PLATFORM", OffscreenWithSmallScreen(m_screenFile));
        static int argc = 1;
        static char name[] = "test_gui";
        static char* argv[] = {name, nullptr};
        m_app = new QApplication(argc, argv);
        m_watcher = new CWindowWatcher(m_app);
    }
    void TearDown() override
    {
        for (const std::string& fault : m_watcher->Faults())
            ADD_FAILURE() << fault;
        delete m_app;
        m_app = nullptr;
        // Programs the tests started may have read it until now.
        QFile::remove(m_screenFile);
    }

private:
    QApplication* m_app = nullptr;
    CWindowWatcher* m_watcher = nullptr;
    QString m_screenFile;
};

[[maybe_unused]] testing::Environment* const g_qtEnvironment =
    testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

}  // namespace

bool RunEventsUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= timeoutMs)
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

void RunEventsFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

std::string Sjis(const char* utf8)
{
    return Utf8ToCp932(utf8);
}

QString Screen(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QString OutputPath(const char* name)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder + u'/' + QLatin1String(name);
}

double DrawnShare(const QImage& image)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    int most = 0;
    for (const auto& [rgb, n] : counts)
        most = std::max(most, n);
    const double total = static_cast<double>(image.width()) * image.height();
    return total > 0 ? 1.0 - most / total : 0.0;
}

QImage Snapshot(QWidget& widget)
{
    RunEventsFor(50);
    return widget.grab().toImage();
}
