// The subtitle settings dialog: size, sync offset and colour of the
// subtitles, and a reset. Size and colour are saved in the settings and
// sent to the main window at once; the offset goes to the subtitle store at
// once and, when it differs from the opening value, to the service for the
// loaded cloud subtitle when the dialog closes, however it closes. A local
// object run with exec(); GUI thread only.
#pragma once

#include "basedialog.h"

#include <QColor>

struct Ui_SubtitleSetWnd;

class SubtitleSetWnd : public CBaseDialog {
    Q_OBJECT

public:
    explicit SubtitleSetWnd(QWidget* parent);
    ~SubtitleSetWnd() override;

    // Takes `clr` as the chosen colour: swatch, settings, signal. What the
    // colour dialog's acceptance does.
    void ApplyChosenColor(const QColor& clr);

    // Every way of closing (accept, reject, Esc, the close button) passes
    // here or through closeEvent.
    void done(int result) override;

signals:
    void changeSubtitleColor(QColor clr);
    void changeSubtitleSize(int size);

public slots:
    void on_fontSizeSlider_valueChanged(int value);
    void on_synSlider_valueChanged(int value);
    void on_btnselFont_clicked();
    void on_btnDefault_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowColor();
    void ShowSize(int size);
    // Sends the sync offset to the service when it changed since the last
    // save (or the opening) and a cloud subtitle of the current file is
    // loaded.
    void SaveSync();

    Ui_SubtitleSetWnd* ui;
    QColor m_clr;
    int m_fontSize = 25;
    bool m_init = false;
    int m_sync = 0;   // sync slider value at opening (or at the last save)
};
