/*
 * Builds message box requests, from string table texts or a caller's own, and carries them to the
 * UI thread for an answer. The MessageBox forms and AskYesNo all end in Show, which sends the
 * request to m_receiver; the handler there calls the derived class's DoMessageBox, and the button
 * pressed comes back as the result of the send. The button helpers work from the style bits alone.
 */
#include "framework/UiServices.h"

#include "framework/MessageQueue.h"
#include "framework/MessageTable.h"
#include "res/StringTable.h"

namespace {

constexpr uint32_t kCaptionStringId = 2;

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t style)
{
    switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int MessageBoxDefaultButton(uint32_t style)
{
    const std::vector<int> buttons = MessageBoxButtons(style);
    size_t index = 0;
    if ((style & MB_DEFMASK) == MB_DEFBUTTON2)
        index = 1;
    else if ((style & MB_DEFMASK) == MB_DEFBUTTON3)
        index = 2;
    // A default beyond the set falls back to the first button: MB_OK | MB_DEFBUTTON2 gives index 1
    // in a list of one, so IDOK.
    return index < buttons.size() ? buttons[index] : buttons.front();
}

CUiServices::CUiServices(CMessageQueue& uiQueue)
    : m_queue(uiQueue),
      m_receiver(uiQueue, [this](uint32_t message, WPARAM, LPARAM lParam) -> LRESULT {
          // Reading only casts lParam, so it can come before the message check; nothing is
          // dereferenced until both tests below pass.
          const MessageBoxRequest* request = ReadL<WM_KAV_UISERVICE>(lParam).value;
          if (message != WM_KAV_UISERVICE || request == nullptr)
              return 0;
          return DoMessageBox(*request);
      })
{
}

int CUiServices::MessageBox(uint32_t textId, uint32_t style, uint32_t helpId)
{
    return MessageBoxArgs(textId, style, helpId, {});
}

int CUiServices::MessageBox(uint32_t textId, uint32_t style, uint32_t helpId, std::string_view arg1)
{
    return MessageBoxArgs(textId, style, helpId, {std::string(arg1)});
}

int CUiServices::MessageBoxArgs(uint32_t textId, uint32_t style, uint32_t helpId, std::vector<std::string> args)
{
    MessageBoxRequest request;
    request.textId = textId;
    request.style = style;
    request.helpId = helpId;
    request.text = FormatString(LoadString(textId), args);
    // Moved only after FormatString has used them; the request keeps them beside the finished
    // text.
    request.args = std::move(args);
    return Show(std::move(request));
}

int CUiServices::MessageBoxText(std::string text, uint32_t style, uint32_t helpId)
{
    MessageBoxRequest request;
    request.style = style;
    request.helpId = helpId;
    request.text = std::move(text);
    return Show(std::move(request));
}

int CUiServices::Show(MessageBoxRequest request)
{
    if (request.caption.empty())
        request.caption = LoadString(kCaptionStringId);
    // Sent, not posted: the request lives on this thread's stack until the answer.
    // On the UI thread the send runs the handler at once.
    return static_cast<int>(
        SendTo<WM_KAV_UISERVICE>(m_receiver, {}, Pointer<const MessageBoxRequest>{&request}));
}

bool CUiServices::AskYesNo(uint32_t textId, std::string_view arg1, uint32_t icon, uint32_t helpId)
{
    // The mask keeps icon from changing the button set or the default button. A result of 0, when
    // no box was shown, counts as not Yes.
    return MessageBox(textId, MB_YESNO | (icon & MB_ICONMASK), helpId, arg1) == IDYES;
}
