// What the dialog base (CBaseDialog) and the window base (CBaseWnd) share:
// title label and separator line, close, maximise and minimise buttons
// with their images and layout, the drag by the title strip and the
// painting of the frame. The two bases add it to their Qt class and pass
// their events on to it. GUI thread only.
#pragma once

#include "titlestrip.h"

#include <QPoint>
#include <QString>

class CLabelButton;
class QFrame;
class QLabel;
class QMouseEvent;
class QObject;
class QSize;
class QWidget;

// How a frame names its button images: the dialog by file path
// (":img/NAME.png"), the window by resource name (":/img/NAME", the image
// reader finding the suffix), or by density (":img/NAME.png" with "@2x" or
// "@3x" by the screen, see CLabelButton::GetPixmapPath).
enum class FrameImageNaming { FilePath, ResourceName, DensityPath };

// The look of frames, dialogs and message boxes. Photo: button images by
// density, the 14 x 14 popup close button from the start, no outline, and
// in message boxes a white cancel button with a border.
enum class FrameLook { Standard, Photo };

class CFrameBase {
public:
    // The drag strip: 10 pixels in from the left, 110 from the right, rows
    // 3 to 39.
    static constexpr TitleStrip kDragStrip{10, 3, 110, 39};

    virtual ~CFrameBase() = default;
    CFrameBase(const CFrameBase&) = delete;
    CFrameBase& operator=(const CFrameBase&) = delete;

    // Shows a non-empty title (also as window title) with its separator; an
    // empty one hides both. No relayout: call Resize().
    void SetTitle(const QString& title);
    // Close button look: dark popup, popup or the default frame button.
    void SetPopup(bool isPopup, bool isDark);
    // Drawn stretched at the next paint; empty means white.
    void SetBackgroundPixname(const QString& pixname) { m_bgPixname = pixname; }
    // Lays the frame out; subclasses call it first from their own. Hidden
    // parts take no room.
    virtual void Resize();

protected:
    // Creates the parts as children of `frame` (the separator after the
    // buttons when `separatorLast`). The Photo look names its images by
    // density whatever `naming` says.
    CFrameBase(QWidget* frame, FrameImageNaming naming, bool separatorLast, FrameLook look);
    // Connects the buttons' clicked() to the frame's slot OnBtnClick(); run
    // from the frame's constructor, once its own class is complete.
    void ConnectFrameButtons();

    // The frame's close, maximise and minimise buttons act on it.
    void FrameButtonClicked(const QObject* sender, bool maximiseAllowed);
    void FramePress(const QMouseEvent* event);
    void FrameMove(const QMouseEvent* event);
    void FrameRelease(const QMouseEvent* event);
    // Style-sheet background, then the white or image fill, outlined in
    // grey when `outline`.
    void PaintFrame(bool outline);
    // Keeps the size; centres on an area of `area` starting at (0, 0).
    void CenterOn(const QSize& area);
    FrameLook Look() const { return m_look; }

    CLabelButton* m_pCloseBtn = nullptr;
    CLabelButton* m_pMinBtn = nullptr;
    CLabelButton* m_pMaxBtn = nullptr;
    bool m_MousePressed = false;   // a drag by the title strip is under way
    QPoint m_MousePos;             // pointer on the screen at the drag's start
    QPoint m_WindowPos;            // frame position at the drag's start
    QLabel* m_pTitle = nullptr;
    QString m_title;
    QFrame* m_pFrame = nullptr;
    QString m_bgPixname;

private:
    QString ImagePath(const char* name) const;
    void SetImages(CLabelButton* button, const char* normal, const char* hover, const char* press) const;
    void SetMaxImages(bool restore) const;

    QWidget* m_frame;
    FrameImageNaming m_naming;
    FrameLook m_look;
};
