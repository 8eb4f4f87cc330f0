/*
 * Holds one enabled flag per button, plus whether the fit button is offered and whether the
 * picture shown is listed. Each setter updates these and emits changed(), so the toolbar can
 * redraw. IsEnabled joins a button's flag with the listed flag for the buttons tied to the list;
 * IsVisible decides only between the OriginSize/AdjustWnd pair.
 */
#include "toolbarstate.h"

const char* CToolbarState::ObjectName(Button button) {
    // Must follow the enum's order: eleven names, one per button.
    static const char* const names[ButtonCount] = {"backward", "forward",  "right",    "left",
                                                   "originsize", "adjustwnd", "larger", "smaller",
                                                   "download", "remove", "origin"};
    // Out-of-range values give an empty name.
    return button >= 0 && button < ButtonCount ? names[button] : "";
}

CToolbarState::CToolbarState(QObject* parent) : QObject(parent) {
    // Every button starts enabled.
    m_enabled.fill(true);
}

void CToolbarState::Enable(std::initializer_list<Button> buttons, bool enabled) {
    // Indexes without bounds checks, so each button must be below ButtonCount.
    for (const Button b : buttons)
        m_enabled[b] = enabled;
}

void CToolbarState::SetLoading() {
    Enable({Backward, Forward, Download, Remove}, true);
    Enable({Right, Left, OriginSize, AdjustWnd, Larger, Smaller, Origin}, false);
    // Loading shows the 1:1 button again.
    m_fitOffered = false;
    emit changed();
}

void CToolbarState::SetLoadSuccess(int showMode) {
    m_enabled.fill(true);
    m_enabled[Origin] = showMode != 1;
    emit changed();
}

void CToolbarState::SetLoadFailed() {
    // Disables every button, turning included.
    m_enabled.fill(false);
    emit changed();
}

void CToolbarState::SetListLoaded(bool loaded) {
    Enable({Backward, Forward, Download, Remove}, loaded);
    emit changed();
}

void CToolbarState::SetListed(bool listed) {
    // Emits only on a real change.
    if (listed == m_listed)
        return;
    m_listed = listed;
    emit changed();
}

bool CToolbarState::IsEnabled(Button button) const {
    const bool onTheList = button == Download || button == Remove || button == Origin;
    // Example: while not listed, Download is off even if its flag is on.
    return m_enabled.at(button) && (m_listed || !onTheList);
}

void CToolbarState::SetOrigin(bool b) {
    m_enabled[OriginSize] = !b;
    emit changed();
}

void CToolbarState::SetAdjustWnd(bool b) {
    m_fitOffered = b;
    emit changed();
}

void CToolbarState::SetEnabled(Button button, bool enabled) {
    m_enabled[button] = enabled;
    emit changed();
}

bool CToolbarState::IsVisible(Button button) const {
    // Exactly one of the pair shows at a time; every other button always shows.
    if (button == OriginSize)
        return !m_fitOffered;
    if (button == AdjustWnd)
        return m_fitOffered;
    return true;
}
