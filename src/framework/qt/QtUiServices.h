#pragma once
// The UI services on Qt: each request becomes a modal QMessageBox on the UI
// thread, with the caption, the icon, the buttons and the default button of its
// style. Texts stay Shift-JIS up to here and are converted only for the box.
// A box with a help id shows that topic on F1 (CHelpSystem).

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

#include "framework/UiServices.h"

class QMessageBox;
class CHelpSystem;

class CQtUiServices : public CUiServices {
public:
    // The owner is the window the boxes are centred on (the main window); it may
    // be set later and may go away.
    CQtUiServices(CMessageQueue& uiQueue, QWidget* owner = nullptr, CHelpSystem* help = nullptr);

    void SetOwner(QWidget* owner) { m_owner = owner; }
    QWidget* GetOwner() const { return m_owner; }

    void Beep() override;

    // Builds the box for the request, not shown. Each button carries its answer
    // (IDOK, IDYES, ...) in the property "veluminId".
    static std::unique_ptr<QMessageBox> BuildMessageBox(const MessageBoxRequest& request, QWidget* parent);
    // The answer of a box that has ended: its clicked button's, else the answer a
    // closed box gives (Cancel where there is one, else the default button).
    static int AnswerOf(const QMessageBox& box, const MessageBoxRequest& request);

    // Called with each box just before it runs (tests press its buttons).
    using BoxHook = std::function<void(QMessageBox& box)>;
    void SetBoxHook(BoxHook hook) { m_boxHook = std::move(hook); }

protected:
    int DoMessageBox(const MessageBoxRequest& request) override;

private:
    QPointer<QWidget> m_owner;
    CHelpSystem* m_pHelp;
    BoxHook m_boxHook;
};
