/*
 * Builds a document through one factory and, if asked, its frame through the other, then fills the
 * document and finally shows the frame. The frame exists before the document has any content, so a
 * failed open must delete it. Ownership of the document passes to the caller; on failure it is
 * destroyed here.
 */
#include "framework/qt/MyMultiDocTemplate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>

#include "framework/AppState.h"
#include "framework/Document.h"
#include "framework/UiServices.h"
#include "framework/qt/MyChildFrame.h"
#include "framework/qt/WaitCursor.h"

CMyMultiDocTemplate::CMyMultiDocTemplate(uint32_t resourceId, std::string docName, DocumentFactory makeDocument,
                                         FrameFactory makeFrame)
    : m_nResourceId(resourceId),
      m_strDocName(std::move(docName)),
      m_makeDocument(std::move(makeDocument)),
      m_makeFrame(std::move(makeFrame))
{
}

void CMyMultiDocTemplate::ReportCreateFailure() const
{
    if (CUiServices* ui = GetApp().m_pUiServices)
        ui->MessageBox(IDS_FAILED_TO_CREATE_DOC, MB_ICONEXCLAMATION, 0);
}

CMyChildFrame* CMyMultiDocTemplate::CreateNewFrame(CDocument& document)
{
    CMyChildFrame* frame = m_makeFrame ? m_makeFrame(document) : nullptr;
    if (frame == nullptr)
        ReportCreateFailure();
    return frame;
}

void CMyMultiDocTemplate::InitialUpdateFrame(CMyChildFrame& frame, bool makeVisible)
{
    // A frame that already sits in an area stays there.
    if (m_pArea && frame.mdiArea() == nullptr)
        m_pArea->addSubWindow(&frame);
    frame.OnUpdateFrameTitle();
    if (makeVisible)
        frame.ActivateFrame();
}

std::unique_ptr<CDocument> CMyMultiDocTemplate::OpenDocumentFile(const std::string* path, bool makeVisible,
                                                                 bool makeFrame)
{
    std::unique_ptr<CDocument> document = m_makeDocument ? m_makeDocument() : nullptr;
    if (!document) {
        ReportCreateFailure();
        return nullptr;
    }
    CMyChildFrame* frame = nullptr;
    if (makeFrame) {
        frame = CreateNewFrame(*document);
        if (frame == nullptr)
            return nullptr;
    }
    // A frame made for a document that then fails to open goes with it.
    const auto dropFrame = [&frame] {
        delete frame;
        frame = nullptr;
    };
    if (path == nullptr) {
        // The number is one above the count of successes: with the count at 2 the title ends in 3.
        // The count rises only after OnNewDocument succeeds, so a failed attempt leaves its number
        // for the next.
        document->SetTitle(m_strDocName + std::to_string(m_nUntitledCount + 1));
        if (!document->OnNewDocument()) {
            dropFrame();
            return nullptr;
        }
        ++m_nUntitledCount;
    } else {
        bool opened = false;
        {
            // The inner block ends the wait cursor before the result is handled.
            WaitCursor wait;
            opened = document->OnOpenDocument(*path);
        }
        if (!opened) {
            // Deleted while the document is still alive, since the frame was made for it.
            dropFrame();
            return nullptr;
        }
        document->SetPathName(*path);
    }
    if (frame)
        InitialUpdateFrame(*frame, makeVisible);
    return document;
}
