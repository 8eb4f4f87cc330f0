// The black title bar across the top of the player window: the main-menu
// button, the title of the video playing (elided in the middle), the
// "最近观看" and "打开主界面" text buttons and the window buttons.
// The bar runs no player command itself: its main menu (topbarmenu.cpp)
// only emits menuCommand(int) for the window. The watch history
// (topbarhistory.cpp) is loaded on a detached thread and shown in a pop-up
// panel.
//
// History lists and ownership: the loader thread owns the nodes it loads
// until it hands them over; a list in flight belongs to the bar's hand-over
// guard, so a list still queued when the bar goes is freed with the bar;
// LoadHistoryFinish takes it over and either gives it to the panel (which
// owns it from then on) or frees it. A loader that finishes after the bar
// is gone frees its list and touches nothing else. GUI thread, except the
// loader threads.
#pragma once

#include "node.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

class CHistoryListWidget;
class CLabelButton;
class CTextLabel;
class QAction;
class QLabel;
class QMenu;

class CTopBar : public QWidget {
    Q_OBJECT

public:
    explicit CTopBar(QWidget* parent);
    ~CTopBar() override;

    void SetTitle(QString title);
    // Empties the title label; the stored title comes back with the next
    // layout.
    void ClearStatus();
    // Maximises the window, or restores it when it is exactly maximised or
    // exactly full screen.
    void MaxAndRestoreWnd();
    // Closes the main menu when it is open.
    void HidePopup();
    void ShowWindow(bool visible) { setVisible(visible); }
    void ArrangeControls();
    void Adjust();
    // Builds the main menu and runs it modally below its button.
    void BuildMaiMenu();
    // The main menu with all its rows, a child of the bar, not yet shown;
    // the caller deletes it.
    QMenu* CreateMainMenu();

    QString Title() const { return m_titleText; }
    QLabel* TitleLabel() const { return m_title; }
    QMenu* AppMenu() const { return m_pAppMenu; }
    CHistoryListWidget* HistoryPanel() const;
    CLabelButton* MainMenuButton() const { return m_pMainMenuBtn; }
    CLabelButton* CloseButton() const { return m_pCloseBtn; }
    CLabelButton* MaxButton() const { return m_pMaxBtn; }
    CLabelButton* MinButton() const { return m_pMinBtn; }
    CTextLabel* HomeButton() const { return m_pToMainWndBtn; }
    CTextLabel* RecentButton() const { return m_pRecentBtn; }
    QLabel* HomeIcon() const { return ui->home; }
    QLabel* RecentIcon() const { return ui->recent; }

    // History loader threads still running, in the whole process.
    static int RunningHistoryLoads();

    static constexpr int kHeight = 56;
    static constexpr int kMenuWidth = 200;
    static constexpr int kPanelWidth = 280;
    static constexpr int kPanelHeight = 328;

signals:
    void menuCommand(int command);
    void onLoadHistoryFinish(QList<CNode*> list);

public slots:
    void OnBtnClick();
    void OnHomeBtnClick();
    void OnRecentBtnClick();
    void onMenuTrig(QAction* action);
    void LoadHistoryFinish(QList<CNode*> list);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Form {
        QLabel* title = nullptr;
        QLabel* home = nullptr;
        QLabel* recent = nullptr;
    };
    // The lists in flight between the loader threads and this bar.
    struct HistoryGuard;

    void SetupForm();
    void InitUI();
    void SetMaxImages(bool restore);
    // Starts one detached loader thread.
    void LoadHistory();

    std::unique_ptr<Form> ui;
    bool m_bInitUI = false;
    QLabel* m_title = nullptr;
    CLabelButton* m_pMainMenuBtn = nullptr;
    CLabelButton* m_pCloseBtn = nullptr;
    CLabelButton* m_pMaxBtn = nullptr;
    CLabelButton* m_pMinBtn = nullptr;
    CTextLabel* m_pToMainWndBtn = nullptr;
    CTextLabel* m_pRecentBtn = nullptr;
    QMenu* m_pAppMenu = nullptr;
    QString m_titleText;
    QPointer<CHistoryListWidget> pHistory;
    std::shared_ptr<HistoryGuard> m_guard;
};
