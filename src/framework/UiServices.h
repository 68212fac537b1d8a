#pragma once
// What the store and the patrol ask of the screen: message boxes and questions
// whose texts come from the string table by id. Callable from any thread: from a
// worker the request is sent through the UI thread's queue, so the box is always
// shown on the UI thread and the worker waits for the answer.
//
// The shell implements DoMessageBox with real dialogs; tests use CTestUiServices.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Wnd.h"

class CMessageQueue;

// Button sets, icons and default buttons of a message box (style bits), and the
// button that answered it.
inline constexpr uint32_t MB_OK = 0x00;
inline constexpr uint32_t MB_OKCANCEL = 0x01;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x02;
inline constexpr uint32_t MB_YESNOCANCEL = 0x03;
inline constexpr uint32_t MB_YESNO = 0x04;
inline constexpr uint32_t MB_RETRYCANCEL = 0x05;
inline constexpr uint32_t MB_TYPEMASK = 0x0F;
inline constexpr uint32_t MB_ICONERROR = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
inline constexpr uint32_t MB_USERICON = 0x80;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFMASK = 0xF00;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// One message box as the shell gets it. Texts are Shift-JIS.
struct MessageBoxRequest {
    uint32_t textId = 0;  // 0 when the caller made the text itself
    uint32_t style = MB_OK;
    uint32_t helpId = 0;  // context help of the box; 0 none
    uint32_t iconId = 0;  // an icon resource instead of a standard icon; 0 none
    std::vector<std::string> args;  // what went in for %1, %2, ...
    std::string text;                // the finished text
    std::string caption;             // the program's name (string 2)
};

// The buttons a box of the style offers, in order, and the one that Enter presses.
std::vector<int> MessageBoxButtons(uint32_t style);
int MessageBoxDefaultButton(uint32_t style);

class CUiServices {
public:
    // The queue is the UI thread's; it outlives this object.
    explicit CUiServices(CMessageQueue& uiQueue);
    virtual ~CUiServices() = default;
    CUiServices(const CUiServices&) = delete;
    CUiServices& operator=(const CUiServices&) = delete;

    // The button pressed (IDOK, IDYES, ...), or 0 when no box could be shown: the
    // UI thread's queue is shutting down. Callers treat 0 as Cancel.
    int MessageBox(uint32_t textId, uint32_t style = MB_OK, uint32_t helpId = 0);
    int MessageBox(uint32_t textId, uint32_t style, uint32_t helpId, std::string_view arg1);
    int MessageBoxArgs(uint32_t textId, uint32_t style, uint32_t helpId, std::vector<std::string> args);
    // A text the caller made (questions whose text the string table does not hold).
    int MessageBoxText(std::string text, uint32_t style = MB_OK, uint32_t helpId = 0);
    int Show(MessageBoxRequest request);

    // Yes/No question: true only for Yes.
    bool AskYesNo(uint32_t textId, std::string_view arg1 = {}, uint32_t icon = MB_ICONEXCLAMATION,
                  uint32_t helpId = 0);

    // A refused command's beep. Any thread.
    virtual void Beep() {}
    // Nobody watches the boxes: a question that only a person may answer is
    // not put, and the caller refuses instead.
    virtual bool IsUnattended() const { return false; }

protected:
    // UI thread only: shows the box and returns the button pressed.
    virtual int DoMessageBox(const MessageBoxRequest& request) = 0;

private:
    CMessageQueue& m_queue;
    CHandlerWnd m_receiver;  // takes the requests of other threads on the UI thread
};
