#pragma once
// What the GUI tests share: the QApplication (made once per test process, on the
// offscreen platform unless the environment chose another) and a way to run the
// event loop until something has happened.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

// Runs Qt's event loop until the condition holds or the time is up; returns the
// condition's last value.
bool RunEventsUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Runs Qt's event loop for the given time.
void RunEventsFor(int ms);

// UTF-8 source text as the program holds it (Shift-JIS), and back for the screen.
std::string Sjis(const char* utf8);
QString Screen(const char* utf8);

class QWidget;

// Pictures for a person to look at: a file in the folder "screenshots" beside
// the test program (every window the tests open leaves its picture there), the
// share of pixels that differ from the commonest colour (0 for a blank image),
// and a widget's picture once the events before it have run.
QString OutputPath(const char* name);
double DrawnShare(const QImage& image);
QImage Snapshot(QWidget& widget);
