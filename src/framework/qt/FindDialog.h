#pragma once
// The one find dialog of the program: a text, up or down, and whether case
// matters. It stays open while the member works; each "次を検索" goes to the
// search it was opened for.

#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class CFindDialog : public QDialog {
    Q_OBJECT
public:
    using FindFn = std::function<void(const std::string& text, bool down, bool matchCase)>;

    // Opens the dialog, or brings up the open one for the new search.
    static CFindDialog* Open(QWidget* parent, const std::string& initialText, bool down, bool matchCase, FindFn find);
    static CFindDialog* GetOpen();

    // What "次を検索" does, also for tests.
    void FindNextClicked();
    void SetText(const QString& text);
    void SetDown(bool down);

private:
    CFindDialog(QWidget* parent);

    QLineEdit* m_pText;
    QRadioButton* m_pUp;
    QRadioButton* m_pDown;
    QCheckBox* m_pCase;
    FindFn m_find;
};
