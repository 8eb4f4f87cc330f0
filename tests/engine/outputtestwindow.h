// A main window for the output tests: owns an XVideoWidget, forwards
// FillData and CleanData to it like the player's window and is the
// process's window (getMainWindow) while it lives.
#pragma once

#include "mainwindow.h"
#include "xvideowidget.h"

class OutputTestWindow : public IMainWindow {
public:
    OutputTestWindow(int width, int height);
    ~OutputTestWindow() override;

    void FillData(AVFrame* frame) override;
    void CleanData() override;

    XVideoWidget& Widget() { return m_widget; }

    // Keeps Mesa's software driver mapped until the process ends: it is
    // unloaded at exit with a few blocks still allocated, which the leak
    // checker could then not attribute (tests/engine/gl-lsan.supp names it).
    static void KeepGlDriverLoaded();

private:
    XVideoWidget m_widget;
};
