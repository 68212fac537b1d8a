/*
 * Puts a handler before Qt's previous one that drops non-fatal messages while quiet is set and
 * passes on the rest.
 */
#include "framework/qt/QtMessageFilter.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <atomic>

namespace {

std::atomic<bool> g_quiet{false};
QtMessageHandler g_previous = nullptr;

bool KeepAskedFor()
{
    const QByteArray value = qgetenv(CQtMessageFilter::kKeepVariable);
    // An empty value or "0" counts as not asking.
    return !value.isEmpty() && value != "0";
}

void FilterMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // A fatal message ends the process: its reason is never dropped.
    if (g_quiet.load() && type != QtFatalMsg)
        return;
    if (g_previous)
        g_previous(type, context, message);
}

}  // namespace

void CQtMessageFilter::Install(bool quiet)
{
    SetQuiet(quiet);
    QtMessageHandler previous = qInstallMessageHandler(FilterMessage);
    // On a second Install the previous handler is FilterMessage itself; storing it would make it
    // call itself endlessly.
    if (previous != FilterMessage)
        g_previous = previous;
}

void CQtMessageFilter::SetQuiet(bool quiet)
{
    g_quiet.store(quiet && !KeepAskedFor());
}

bool CQtMessageFilter::IsQuiet()
{
    return g_quiet.load();
}
