/*
 * Builds the toolbar in code: ten image buttons and two divider lines from fixed tables, plus the
 * text button, all direct children found again by object name. Clicks go through one slot that
 * maps the sender's name to a signal. Button enablement and visibility are redrawn from the
 * CToolbarState whenever it changes. Layout is absolute: the translucent background follows the
 * widget's size, while buttons and lines keep fixed pixel places.
 */
#include "controlpanel.h"

#include "labelbutton.h"
#include "toolbarstate.h"

#include <QFrame>
#include <QRect>

namespace {

// The image buttons in form order, their images (normal; hover and
// pressed; disabled) and fixed places.
struct ImageButton {
    const char* name;
    const char* normal;
    const char* select;
    const char* grey;
    QRect geometry;
};

// Arrange, OnBtnClick and Refresh look buttons up by these object names. originsize and adjustwnd
// share one rectangle, so only one of them should be visible at a time, which Refresh takes from
// the state.
const ImageButton kImageButtons[] = {
    {"backward", "shangyizhang", "shangyizhang_select", "shangyizhang_grey", {22, 8, 24, 24}},
    {"forward", "xiayizhang", "xiayizhang_select", "xiayizhang_grey", {56, 8, 24, 24}},
    {"right", "youxuanzhuan", "youxuanzhuan_select", "youxuanzhuan_grey", {109, 8, 24, 24}},
    {"left", "zuoxuanzhuan", "zuoxuanzhaun_select", "zuoxuanzhuan_grey", {143, 8, 24, 24}},
    {"originsize", "yuanshi", "yuanshi_select", "yuanshi_grey", {177, 8, 24, 24}},
    {"adjustwnd", "shihechuangkou", "shihechuangkou_select", "shihechuangkou_grey", {177, 8, 24, 24}},
    {"larger", "fangda", "fangda_select", "fangda_grey", {211, 8, 24, 24}},
    {"smaller", "suoxiao", "suoxiao_select", "suoxiao_grey", {245, 8, 24, 24}},
    {"download", "xiazai", "xiazai_select", "xiazai_grey", {278, 8, 24, 24}},
    {"remove", "shanchu", "shanchu_select", "shanchu_grey", {312, 8, 24, 24}},
};

const struct {
    const char* name;
    QRect geometry;
} kLines[] = {{"vline1", {88, 14, 1, 12}}, {"vline2", {346, 14, 1, 12}}};

// The text button sits right of the second divider, which ends at x 347.
const QRect kOriginGeometry(366, 10, 44, 20);

}   // namespace

CControlPanel::CControlPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CControlPanel"));
    setWindowTitle(QStringLiteral("Form"));
    resize(784, 63);

    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("pic"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#pic\n{\nborder-radius:5px;\nbackground-color: rgba(55,55,55,100);\n}"));

    for (const ImageButton& def : kImageButtons) {
        auto* button = new CLabelButton(this, CLabelButton::Look::Painted);
        button->setObjectName(QLatin1String(def.name));
        button->SetPixName(QLatin1String(def.normal), QLatin1String(def.select), QLatin1String(def.select),
                           QLatin1String(def.grey));
        button->SetText(QString());
        connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    }
    for (const auto& line : kLines) {
        auto* frame = new QFrame(this);
        frame->setObjectName(QLatin1String(line.name));
        frame->setFrameShape(QFrame::VLine);
        frame->setFrameShadow(QFrame::Sunken);
        frame->setStyleSheet(QStringLiteral("border:1px solid #666666;"));
    }
    auto* origin = new CLabelButton(this, CLabelButton::Look::Painted);
    origin->setObjectName(QStringLiteral("origin"));
    QFont small = origin->font();
    small.setPointSize(8);
    origin->setFont(small);
    origin->SetColor(QColor(0x88, 0x88, 0x88), QColor(0x1f, 0x3e, 0x5c), QColor(0x1f, 0x3e, 0x5c), Qt::white,
                     Qt::white);
    origin->SetBorderColors(QColor(0x88, 0x88, 0x88), QColor(0x1f, 0x3e, 0x5c), QColor(0xcc, 0xcc, 0xcc));
    origin->SetTextColors(Qt::white, Qt::white, QColor(0xcc, 0xcc, 0xcc));
    origin->SetText(QStringLiteral("原图"));
    connect(origin, SIGNAL(clicked()), this, SLOT(OnBtnClick()));

    // Created after every button exists, because Refresh looks each one up by name and uses it
    // directly.
    m_state = new CToolbarState(this);
    connect(m_state, &CToolbarState::changed, this, &CControlPanel::Refresh);
    Refresh();
    // Runs here as well as on resize, so the places hold before any resize event arrives.
    Arrange();

    // With no parent, the signals reach nothing until connected elsewhere. These string-based
    // connections are checked only at runtime, where a mismatched slot logs a warning instead of
    // failing the build.
    if (parent) {
        connect(this, SIGNAL(scale(bool)), parent, SLOT(OnScale(bool)));
        connect(this, SIGNAL(adjustWnd(bool)), parent, SLOT(OnAdjustWnd(bool)));
        connect(this, SIGNAL(rotate(bool)), parent, SLOT(OnRotate(bool)));
        connect(this, SIGNAL(turnPage(bool)), parent, SLOT(OnTurnPage(bool)));
        connect(this, SIGNAL(remove()), parent, SLOT(OnRemove()));
        connect(this, SIGNAL(downLoad()), parent, SLOT(OnDownLoad()));
        connect(this, SIGNAL(viewOrigin()), parent, SLOT(OnViewOrigin()));
    }
}

CLabelButton* CControlPanel::Button(const QString& name) const {
    return findChild<CLabelButton*>(name, Qt::FindDirectChildrenOnly);
}

void CControlPanel::Arrange() {
    // Only the background tracks the toolbar's size: after a resize to 900 x 63 it spans 900 x 63,
    // while the buttons stay at their table places.
    m_panel->setGeometry(0, 0, width(), height());
    for (const ImageButton& def : kImageButtons)
        Button(QLatin1String(def.name))->setGeometry(def.geometry);
    for (const auto& line : kLines)
        findChild<QFrame*>(QLatin1String(line.name))->setGeometry(line.geometry);
    Button(QStringLiteral("origin"))->setGeometry(kOriginGeometry);
}

void CControlPanel::resizeEvent(QResizeEvent* event) {
    Arrange();
    QWidget::resizeEvent(event);
}

void CControlPanel::OnBtnClick() {
    const QObject* button = sender();
    // A direct call has no sender, and a sender that is not one of the toolbar's own children is
    // ignored, so neither can trigger an action.
    if (!button || button->parent() != this)
        return;
    const QString name = button->objectName();
    if (name == QLatin1String("backward")) {
        emit turnPage(false);
    } else if (name == QLatin1String("forward")) {
        emit turnPage(true);
    } else if (name == QLatin1String("right")) {
        emit rotate(true);
    } else if (name == QLatin1String("left")) {
        emit rotate(false);
    } else if (name == QLatin1String("originsize")) {
        emit adjustWnd(false);
        // Besides telling the window, this updates the state so the visible one of the pair
        // changes; the state's change signal then runs Refresh.
        m_state->SetAdjustWnd(true);
    } else if (name == QLatin1String("adjustwnd")) {
        emit adjustWnd(true);
        m_state->SetAdjustWnd(false);
    } else if (name == QLatin1String("larger")) {
        emit scale(true);
    } else if (name == QLatin1String("smaller")) {
        emit scale(false);
    } else if (name == QLatin1String("download")) {
        emit downLoad();
    } else if (name == QLatin1String("remove")) {
        emit remove();
    } else if (name == QLatin1String("origin")) {
        emit viewOrigin();
        // After asking for the full-size picture, the origin button is disabled through the state,
        // so further clicks do nothing until the window enables it again.
        m_state->SetEnabled(CToolbarState::Origin, false);
    }
}

void CControlPanel::Refresh() {
    // Walks every button the state knows, by index; each ObjectName must name a child created in
    // the constructor.
    for (int i = 0; i < CToolbarState::ButtonCount; ++i) {
        const auto b = static_cast<CToolbarState::Button>(i);
        CLabelButton* button = Button(QLatin1String(CToolbarState::ObjectName(b)));
        button->SetButtonEnabled(m_state->IsEnabled(b));
        button->setVisible(m_state->IsVisible(b));
    }
}
