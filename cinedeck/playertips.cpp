// Player: the tip line, the speed tip, the loading animation, the centre
// logo and the subtitle overlay's place.
#include "player.h"

#include "log.h"
#include "lyricsfit.h"
#include "lyricslayout.h"
#include "lyricwnd.h"
#include "xvideowidget.h"

#include <QFontMetrics>
#include <QMovie>
#include <QTimer>

// An empty tip changes nothing, not even the hide timer.
void Player::ShowPlayTip(QString tip, bool error) {
    if (tip.isEmpty())
        return;
    LogManager::GetInstance()->Msg(1, "tip: %s", tip.toUtf8().constData());
    // The four leading spaces indent the text inside the label.
    m_labelTips->setText(QStringLiteral("    ") + tip);
    if (m_labelTips->isHidden()) {
        m_labelTips->show();
        m_labelTips->raise();
    }
    if (error)
        m_videoWnd->update();
    // Each call arms its own 5-s single shot to clear and hide the label.
    QTimer::singleShot(5000, this, SLOT(OnHideTips()));
}

void Player::OnHideTips() {
    m_labelTips->clear();
    m_labelTips->hide();
}

void Player::ShowSpeedTip(float speed) {
    QString tip = QStringLiteral("正在使用X倍速播放");
    // The speed is shown with one decimal: 1.5 gives 1.5, and 2 gives 2.0.
    tip.replace(QLatin1Char('X'), QString::asprintf("%.1f", static_cast<double>(speed)));
    ShowPlayTip(tip, false);
}

void Player::ShowLoading(bool show, int type) {
    // Each cause has its own bit, and any type other than kLoadingPlayback counts as kLoadingOpen.
    // The spinner stays while any bit is set: if both the open and the playback show it, hiding
    // the open keeps it up until the playback hides it too.
    const int cause = 1 << (type == kLoadingPlayback ? kLoadingPlayback : kLoadingOpen);
    m_loadingCauses = show ? (m_loadingCauses | cause) : (m_loadingCauses & ~cause);
    if (m_loadingCauses != 0) {
        m_labelBk->show();
        m_labelLoading->show();
        m_labelLoading->raise();
        m_pLoadingMovie->start();
    } else {
        m_labelBk->hide();
        m_labelLoading->hide();
        m_pLoadingMovie->stop();
    }
}

// This reads the label's visibility, not the cause bits.
bool Player::IsLoadingShown() const {
    return !m_labelLoading->isHidden();
}

void Player::ShowPlayLogo(bool show) {
    if (m_playInWnd->isHidden()) {
        m_playInWnd->show();
        m_playInWnd->raise();
    }
    m_playInWnd->setPixmap(QPixmap(show ? QStringLiteral(":/img/playbig.png") : QStringLiteral(":/img/pausebig.png")));
    RestartTimer(m_inforTimer, 3000);
}

void Player::ShowLyrics(QString content, bool resize) {
    // The text is kept even when the window has no size yet.
    m_currentSubtitle = content;
    if (width() <= 0 || height() <= 0)
        return;
    const int rowHeight = m_subTitleFontSize + 20;
    // Only what fits the picture is measured and laid out.
    const CLyricsFit::Result fit =
        CLyricsFit::Fit(content, QFontMetrics(m_lyricsWnd->font()), width(), height(), rowHeight);
    if (fit.cut)
        LogManager::GetInstance()->Msg(1, "subtitle cut to the picture: %d characters", content.size());
    const CLyricsLayout::Result place = CLyricsLayout::Place(fit.widths, fit.wholeWidth, width(), height(), rowHeight,
                                                             resize, m_lyricsWnd->y(), m_subTitlePosRatio);
    // The ratio Place returns is stored, so the next layout starts from it.
    m_subTitlePosRatio = place.ratio;
    m_lyricsWnd->setGeometry(place.rect);
    m_lyricsWnd->setText(fit.text);
}

void Player::SetManulLyricsPosition() {
    const int H = height();
    // The ratio is the overlay top's distance from the bottom over the height: H 600 and y 450
    // give 0.25.
    if (H > 0)
        m_subTitlePosRatio = static_cast<float>(H - m_lyricsWnd->y()) / static_cast<float>(H);
}
