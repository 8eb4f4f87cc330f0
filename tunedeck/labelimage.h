// A label that shows its picture scaled into its whole rectangle and
// clipped to the ellipse inscribed in it (a round cover or logo). It never
// draws text. GUI thread only.
#pragma once

#include <QLabel>

class CLabelImage : public QLabel {
    Q_OBJECT

public:
    explicit CLabelImage(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};
