#pragma once
// Watches every window the GUI tests open: once it is up, its frame must lie
// inside the screen's available area (the tests run on a 1280 by 800 screen)
// and a picture of it goes into the screenshots folder (the first of each
// kind of window and title), so that a person can look at all of them in one
// place.

#include <QObject>
#include <QSet>
#include <string>
#include <vector>

class QWidget;

class CWindowWatcher : public QObject {
public:
    explicit CWindowWatcher(QObject* application);

    // One line per window seen outside the screen.
    const std::vector<std::string>& Faults() const { return m_faults; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Look(QWidget* window);

    std::vector<std::string> m_faults;
    QSet<QString> m_pictured;
};
