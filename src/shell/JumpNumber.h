#pragma once
// The page of the jump and download-reservation sheets: a room (or library)
// number and a message (or file) number of the current forum.

#include "settings/MyPropertyPage.h"

class QLabel;

class CJumpNumber : public CMyPropertyPage {
    Q_OBJECT
public:
    static constexpr uint32_t IDD = 162;
    static constexpr int IDC_NUMBER = 112;
    static constexpr int IDC_ROOM = 113;
    static constexpr int IDC_ROOM_LABEL = 453;

    CJumpNumber();
    const HelpIdPair* GetHelpIds() const override;
    bool DoDataExchange(bool save) override;

    int32_t m_nNumber = 0;
    bool m_bLibrary = false;
    int32_t m_nRoom = 0;

    CSpinEdit* NumberEdit() const { return m_pNumber; }
    CSpinEdit* RoomEdit() const { return m_pRoom; }
    QLabel* RoomLabel() const { return m_pRoomLabel; }

protected:
    bool OnInitDialog() override;

private:
    CSpinEdit* m_pRoom;
    CSpinEdit* m_pNumber;
    QLabel* m_pRoomLabel;
};
