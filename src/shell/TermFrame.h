#pragma once
// The terminal window: a child frame around one terminal view of the member's
// document.

#include "framework/qt/MyChildFrame.h"

class CKavDoc;
class CTermView;

class CTermFrame : public CMyChildFrame {
    Q_OBJECT
public:
    explicit CTermFrame(CKavDoc& document, QWidget* parent = nullptr);

    int32_t GetFrameKind() const override { return FRAME_KIND_TERMINAL; }
    void OnUpdateFrameTitle() override;
    CTermView& GetView() const { return *m_pView; }

private:
    CTermView* m_pView;
};
