#pragma once
// A toolbar of the main window (and of the frames that borrow its buttons): the
// buttons are entries of the button table, each the frame's shared action of
// its command with the picture of its place in the image strip. An adjustable
// toolbar can be filled by the member (the customise dialog) and floats, docks
// and moves; the others stay where their frame put them.

#include <QToolBar>
#include <cstdint>
#include <vector>

class CMainFrameBase;

class CFlatToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CFlatToolBar(CMainFrameBase& frame);

    // buttons: table indexes and separators. False when a button is outside
    // the table (nothing is added then).
    bool Create(uint32_t controlId, const QString& title, const std::vector<int>& buttons, bool adjustable);

    uint32_t GetControlId() const { return m_nControlId; }
    void SetControlId(uint32_t id);
    bool IsAdjustable() const { return m_bAdjustable; }

    const std::vector<int>& GetButtons() const { return m_buttons; }
    void SetButtons(const std::vector<int>& buttons);
    // The button's command under the global point, 0 when none is.
    uint32_t CommandAt(const QPoint& globalPos) const;
    // The lower-left corner of the command's button, in global coordinates;
    // false when this toolbar does not show it.
    bool ButtonCorner(uint32_t id, QPoint& globalPos) const;

    // The picture and the text of a table entry (the command's menu text
    // without its mnemonic; its number when the frame has no text for it).
    static QIcon ButtonIcon(int index);
    QString ButtonText(int index) const;

private:
    CMainFrameBase& m_frame;
    uint32_t m_nControlId = 0;
    bool m_bAdjustable = false;
    std::vector<int> m_buttons;
};
