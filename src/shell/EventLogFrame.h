#pragma once
// The event log window: a child frame around one event log view of the
// member's document. Any number may be open; their titles then carry their
// window numbers.

#include "framework/qt/MyChildFrame.h"

class CEventLogView;
class CKavDoc;

inline constexpr uint32_t IDR_EVENTLOG_TEMPLATE = 9;

class CEventLogFrame : public CMyChildFrame {
    Q_OBJECT
public:
    explicit CEventLogFrame(CKavDoc& document, QWidget* parent = nullptr);

    int32_t GetFrameKind() const override { return FRAME_KIND_EVENTLOG; }
    void OnUpdateFrameTitle() override;
    CEventLogView& GetView() const { return *m_pView; }

    // The document type's name, also the window's title (Shift-JIS).
    static std::string TitleText();

protected:
    QSize FirstSize(const QSize& area) const override;

private:
    CEventLogView* m_pView;
};
