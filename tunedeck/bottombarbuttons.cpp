// CBottomBar: the buttons: play/pause, previous and next, the play mode,
// mute, and the speed menu.
#include "bottombar.h"

#include "datacenter.h"
#include "labelbutton.h"
#include "media.h"
#include "mediastate.h"
#include "menuwidget.h"
#include "musicwindow.h"
#include "myslider.h"
#include "playmode.h"

#include <QMenu>
#include <QWidgetAction>

namespace {
// Menu row `row`'s speed: 0.5, 0.75 ... 2.0.
float RowSpeed(int row) {
    // Valid only for rows 0..kSpeedRows - 1, which callers check; row 2 gives 1.0.
    return 0.5f + 0.25f * static_cast<float>(row);
}
}   // namespace

void CBottomBar::OnBtnClick() {
    QObject* button = sender();
    DataCenter* dc = DataCenter::getInstance();
    Media* media = Media::GetInstance();
    if (button == m_pPlayBtn) {
        // A song that waits for the network opens at once at its place.
        IMusicWindow* wnd = Window();
        // If the window does not reconnect a waiting song, the button toggles: playing pauses, and
        // any other state resumes.
        if (!(wnd && wnd->ReconnectNow())) {
            if (media->GetState() == MEDIA_STATE_PLAYING)
                media->Pause();
            else
                media->Resume();
        }
        RefreshStatus();
    } else if (button == m_pLastBtn) {
        dc->GoLast();
    } else if (button == m_pNextBtn) {
        dc->GoNext(false);   // list order: the play mode only drives the automatic advance
    } else if (button == m_pSpeedBtn) {
        BuildSpeedMenu();
    } else if (button == m_pPlayModeBtn) {
        const int mode = dc->GetPlayMode();
        // A mode outside the three known ones leaves both the button and the mode unchanged.
        if (mode < PLAY_MODE_LIST_LOOP || mode > PLAY_MODE_SINGLE)
            return;
        // The modulo keeps next in 0..2, the range that ShowPlayMode's three-image table can
        // index.
        const int next = (mode + 1) % 3;
        ShowPlayMode(next);
        dc->SetPlayMode(next);
    } else if (button == m_pAudioBtn) {
        // The volume changes only through the slider (onVolumeChanged).
        if (dc->GetVolume() != 0) {
            SetImages(m_pAudioBtn, QStringLiteral(":img/mute"));
            ui->audioSlider->setValue(0);
        } else {
            SetImages(m_pAudioBtn, QStringLiteral(":img/audio"));
            // Unmuting sets the slider back to the last volume, and its valueChanged then stores
            // that volume through onVolumeChanged.
            ui->audioSlider->setValue(dc->GetLastVomume());
        }
    }
}

void CBottomBar::ShowPlayMode(int mode) {
    static const char* const kImages[] = {":img/xunhuan", ":img/random", ":img/danqu"};
    SetImages(m_pPlayModeBtn, QLatin1String(kImages[mode]));
}

QString CBottomBar::SpeedText(int row, float speed) {
    // Odd rows fall on a quarter step and need two decimals: row 1 at 0.75 shows x0.75, and row 2
    // at 1.0 shows x1.0.
    return QString::asprintf(row % 2 ? "x%.2f" : "x%.1f", static_cast<double>(speed));
}

void CBottomBar::BuildSpeedMenu() {
    QMenu* menu = new QMenu(this);
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    menu->setObjectName(QStringLiteral("speedMenu"));
    menu->setStyleSheet(QStringLiteral("#speedMenu{background-color:#ffffff; border:1px solid #555555;}"));
    for (int i = 0; i < kSpeedRows; ++i) {
        auto* row = new CMenuWidget(menu, 0);
        row->SetTextColors(QStringLiteral("#5a5a5a"), QStringLiteral("#2777f8"));
        row->setFixedSize(70, 24);
        row->SetItem(QString::asprintf(i % 2 ? "%.2f" : "%.1f", static_cast<double>(RowSpeed(i))), QString(),
                     QString());
        auto* action = new QWidgetAction(menu);
        action->setDefaultWidget(row);
        action->setData(i);
        menu->addAction(action);
    }
    menu->setFixedSize(80, 170);
    connect(menu, SIGNAL(triggered(QAction*)), this, SLOT(onSpeedMenuTrig(QAction*)));
    // exec blocks until the menu closes, so triggered reaches onSpeedMenuTrig before the menu is
    // deleted. The offset opens the 170-pixel menu above and to the left of the button.
    menu->exec(m_pSpeedBtn->mapToGlobal(QPoint(0, 0)) + QPoint(-20, -190));
    delete menu;
}

void CBottomBar::onSpeedMenuTrig(QAction* action) {
    if (!action)
        return;
    const int row = action->data().toInt();
    DataCenter* dc = DataCenter::getInstance();
    float speed = dc->GetSpeed();
    // An out-of-range row keeps the stored speed.
    if (row >= 0 && row < kSpeedRows)
        speed = RowSpeed(row);
    dc->SetSpeed(speed);
    m_pSpeedBtn->SetText(SpeedText(row, dc->GetSpeed()));
}
