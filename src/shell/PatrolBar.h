#pragma once
// The patrol status bar: what an automatic patrol is doing (an animation per
// step and the latest status line) and a button that aborts it. It docks at the
// top or the bottom of the main window; the patrol shows and hides it.

#include <QToolBar>
#include <cstdint>

class CMainFrameBase;
class QLabel;
class QProgressBar;
class QTimer;
class QToolButton;

inline constexpr uint32_t IDD_PATROL_BAR = 186;
inline constexpr uint32_t ID_PATROL_BAR = 33009;
inline constexpr int IDC_PATROL_ANIMATION = 411;
inline constexpr int IDC_PATROL_TEXT = 140;
inline constexpr int IDC_PATROL_ABORT = 185;
// The steps' animations.
inline constexpr uint32_t AVI_CONNECTING = 182;
inline constexpr uint32_t AVI_LOGGING_IN = 183;

// The turning mark of the step that runs.
class CPatrolAnimation : public QWidget {
    Q_OBJECT
public:
    explicit CPatrolAnimation(QWidget* parent);
    void Play(uint32_t resourceId);
    void Stop();
    uint32_t GetPlaying() const { return m_nPlaying; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer* m_pTimer;
    uint32_t m_nPlaying = 0;
    int m_nFrame = 0;
};

class CPatrolBar : public QToolBar {
    Q_OBJECT
public:
    explicit CPatrolBar(CMainFrameBase& frame);

    // Plays the step's animation unless it plays already; the caption follows
    // ("接続中" while connecting, "ﾛｸﾞｲﾝ中" while logging in, else "巡回中").
    void SetAnimation(uint32_t resourceId);
    void StopAnimation();
    uint32_t GetAnimation() const;
    void UpdateCaption();
    QString GetCaption() const { return m_strCaption; }

    void SetText(const QString& text);
    QString GetText() const;
    // How far the patrol is: the places done of the places due, and the one
    // it is in (empty between places). Nothing shows before the first.
    void SetProgress(int done, int due, const QString& place);
    void ClearProgress();
    QProgressBar* GetProgressBar() const { return m_pProgress; }
    QString GetPlace() const;
    QToolButton* GetAbortButton() const { return m_pAbort; }
    // "巡回中止", with the keys of the abort command, at most 80 characters.
    QString AbortTip() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    static void SetElided(QLabel* label, const QString& text);
    static void ElideToWidth(QLabel* label);

    CMainFrameBase& m_frame;
    CPatrolAnimation* m_pAnimation;
    QLabel* m_pText;
    QProgressBar* m_pProgress;
    QLabel* m_pPlace;
    QToolButton* m_pAbort;
    QString m_strCaption;
};
