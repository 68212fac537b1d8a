#pragma once
// The version dialog: the program's name and version beside its icon, which an
// owner-drawn button shows with a shadow and a frame.

#include <QAbstractButton>
#include <QIcon>

#include "framework/qt/MyDialog.h"

// The icon on a button of twice the icon size plus 8 pixels: a 4-pixel dark
// grey shadow along the right and bottom edges, a black frame, and the icon 2
// pixels inside it over whatever lies under the button (never erased).
class CIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kShadow = 4;
    static constexpr int kInset = 2;
    explicit CIconButton(QIcon icon, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QIcon m_icon;
};

class CVersionDlg : public CMyDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 100;
    static constexpr int IDC_ICON = 1008;
    explicit CVersionDlg(QWidget* parent = nullptr);

    // "Velumin Version 0.1.0" (the build's version).
    static QString VersionText();
};
