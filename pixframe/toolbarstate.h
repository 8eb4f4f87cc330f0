// Which buttons of the photo viewer's toolbar can be used and which of the
// two places of the fit / 1:1 pair shows. The window sets the state by the
// picture it shows (loading, loaded, list there or not); the toolbar widget
// draws its buttons from it and follows changed(). Download, remove and
// "原图" act on a place of the list: whatever the loading state says, they
// are usable only while the picture shown is one (SetListed). GUI thread
// only.
#pragma once

#include <QObject>
#include <array>

class CToolbarState : public QObject {
    Q_OBJECT

public:
    // The eleven buttons, in the toolbar's order; ObjectName gives each
    // button's object name.
    enum Button {
        Backward, Forward, Right, Left, OriginSize, AdjustWnd, Larger, Smaller, Download, Remove, Origin,
        ButtonCount
    };
    static const char* ObjectName(Button button);

    explicit CToolbarState(QObject* parent = nullptr);

    // A picture loads: turning, download and remove usable, the view's
    // operations not; the 1:1 button is the one shown.
    void SetLoading();
    // The picture is shown: all usable, "原图" only while the preview
    // (`showMode` not 1) is shown.
    void SetLoadSuccess(int showMode);
    void SetLoadFailed();
    // Turning, download and remove follow whether a picture is current.
    void SetListLoaded(bool loaded);
    // Whether the picture shown is a place of the current list (taken to
    // be until said otherwise): download, remove and "原图" usable only
    // then.
    void SetListed(bool listed);
    // The 1:1 button usable unless `b`.
    void SetOrigin(bool b);
    // `b`: the picture starts at its natural size, so the fit button is
    // offered; else the 1:1 button.
    void SetAdjustWnd(bool b);
    // One button, for the toolbar's own changes (a click on "原图").
    void SetEnabled(Button button, bool enabled);

    bool IsEnabled(Button button) const;
    bool IsVisible(Button button) const;

signals:
    void changed();

private:
    void Enable(std::initializer_list<Button> buttons, bool enabled);

    std::array<bool, ButtonCount> m_enabled{};
    bool m_fitOffered = false;   // AdjustWnd shown, OriginSize hidden
    bool m_listed = true;        // the picture shown is a place of the list
};
