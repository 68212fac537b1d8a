#pragma once
// The template of one kind of child window: how its document is made and how a
// frame with its view is made for a document. It can open a document without
// making any window, which is how the program opens a member's document before
// it puts back that member's windows; the window commands later make frames for
// the open document through the same template.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CDocument;
class CMyChildFrame;
class QMdiArea;

inline constexpr uint32_t IDS_FAILED_TO_CREATE_DOC = 61700;

class CMyMultiDocTemplate {
public:
    using DocumentFactory = std::function<std::unique_ptr<CDocument>()>;
    // Makes the frame with its view for the document; null when it cannot.
    using FrameFactory = std::function<CMyChildFrame*(CDocument& document)>;

    // docName: the document type's name (Shift-JIS), also the stem of untitled
    // documents' titles.
    CMyMultiDocTemplate(uint32_t resourceId, std::string docName, DocumentFactory makeDocument,
                        FrameFactory makeFrame);

    uint32_t GetResourceId() const { return m_nResourceId; }
    const std::string& GetDocName() const { return m_strDocName; }
    // The area new frames go into.
    void SetMdiArea(QMdiArea* area) { m_pArea = area; }

    // With a path the document is opened from it, without one a new untitled
    // document is made; with makeFrame a frame shows it (visible as asked).
    // Null when any step failed (a failure to make the document or the frame is
    // told with message 61700; the document's own open tells its own).
    std::unique_ptr<CDocument> OpenDocumentFile(const std::string* path, bool makeVisible, bool makeFrame = true);

    // A frame with its view for an open document, not shown yet; null (after
    // message 61700) when it cannot be made.
    CMyChildFrame* CreateNewFrame(CDocument& document);
    // Puts the frame into the area, runs its first update and, when visible is
    // asked, shows and activates it.
    void InitialUpdateFrame(CMyChildFrame& frame, bool makeVisible);

    int GetUntitledCount() const { return m_nUntitledCount; }

private:
    void ReportCreateFailure() const;

    uint32_t m_nResourceId;
    std::string m_strDocName;
    DocumentFactory m_makeDocument;
    FrameFactory m_makeFrame;
    QMdiArea* m_pArea = nullptr;
    int m_nUntitledCount = 0;
};
