#pragma once
// The base of every child window of the main window's multiple-document area
// (browser, terminal, event log). It keeps the process-wide habit of child
// windows (once the member maximises one, new ones open maximised until one is
// restored), lets the start-up replay put a window back at its recorded
// placement, and carries two numbers: the window order number that the
// document's record of open windows is sorted by, and the number that tells the
// titles of several windows of one document apart.
//
// A frame shows one document through its view (the frame's widget) and closes
// with its document; it is deleted when closed.

#include <QMdiSubWindow>
#include <cstdint>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/qt/FramePlacement.h"

class CDocument;

// The kinds of the document's window records.
inline constexpr int32_t FRAME_KIND_NONE = 0;
inline constexpr int32_t FRAME_KIND_BROWSER = 1;
inline constexpr int32_t FRAME_KIND_TERMINAL = 2;
inline constexpr int32_t FRAME_KIND_EVENTLOG = 3;

class CMyChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    explicit CMyChildFrame(CDocument* document, QWidget* parent = nullptr);
    ~CMyChildFrame() override;

    CDocument* GetDocument() const { return m_pDocument; }
    // The kind of record the window gives the document; none for a frame that is
    // not kept across starts.
    virtual int32_t GetFrameKind() const { return FRAME_KIND_NONE; }

    // Shows and activates the frame. During the replay a pending placement is
    // taken (and used up); otherwise -1 stands for the next show state.
    void ActivateFrame(int32_t showCmd = -1);

    // The window order number: takes the counter's value, which then goes up.
    void SetZOrder(int32_t& counter) { m_nZOrder = counter++; }
    int32_t GetZOrder() const { return m_nZOrder; }
    void ClearZOrder() { m_nZOrder = 0; }

    // The frame's number among the frames of its document: 1 upwards when the
    // document has more than one, else 0.
    int32_t GetWindowNumber() const { return m_nWindow; }
    // Sets the title from the document's and the window number; subclasses
    // give their own name.
    virtual void OnUpdateFrameTitle();

    // The placement as the document records it: the normal rectangle in the
    // area's coordinates (kept while the window is maximised or minimised) and
    // the show state.
    FramePlacement GetPlacement() const;
    void SetPlacement(const FramePlacement& placement);

    // Process-wide state of child windows.
    static int32_t NextShowState() { return s_nNextShowState; }
    static void SetNextShowState(int32_t showCmd) { s_nNextShowState = showCmd; }
    static bool IsReplaying() { return s_bReplay; }
    static void SetReplaying(bool replay) { s_bReplay = replay; }
    // The placement for the next frame that activates (show command 0: none).
    static void SetNextPlacement(const FramePlacement& placement) { s_nextPlacement = placement; }
    static const FramePlacement& NextPlacement() { return s_nextPlacement; }

    // Every frame of the document, in the order they were made; with null, all.
    static std::vector<CMyChildFrame*> FramesOf(const CDocument* document);
    // The frames of an area in its child order, front first.
    static std::vector<CMyChildFrame*> FramesInChildOrder(QMdiArea& area);
    // Numbers the document's frames again and renews their titles.
    static void UpdateFrameCounts(const CDocument* document);

protected:
    // The size a frame first opens at when nothing placed it, for an area of
    // the given size; an invalid size leaves it to the area.
    virtual QSize FirstSize(const QSize& area) const { return {}; }
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    void RememberNormalGeometry();
    void ShowWith(int32_t showCmd);

    CDocument* m_pDocument;
    int32_t m_nZOrder = 0;
    int32_t m_nWindow = 0;
    QRect m_normal;
    bool m_bShownOnce = false;

    static int32_t s_nNextShowState;
    static bool s_bReplay;
    static FramePlacement s_nextPlacement;
};
