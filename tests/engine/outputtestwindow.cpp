#include "outputtestwindow.h"

#include <dlfcn.h>

OutputTestWindow::OutputTestWindow(int width, int height) {
    m_widget.resize(width, height);
    m_widget.show();
    g_mainWnd = this;
}

OutputTestWindow::~OutputTestWindow() {
    g_mainWnd = nullptr;
}

void OutputTestWindow::FillData(AVFrame* frame) {
    m_widget.PrepareData(frame);
}

void OutputTestWindow::CleanData() {
    m_widget.CleanData();
}

void OutputTestWindow::KeepGlDriverLoaded() {
    for (const char* path : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib64/dri/swrast_dri.so",
                             "/usr/lib/dri/swrast_dri.so"}) {
        if (dlopen(path, RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE))
            return;
    }
}
