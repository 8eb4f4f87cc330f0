// The transcoding-queue dialog for a video that is still being transcoded:
// its place in the queue and the expected wait, refreshed every second
// from the data center's transcoding record, a button that pushes the
// video up the queue (or, after a failed transcoding, asks the host to
// download the file) and a check box asking for all untranscoded videos of
// the folder to be pushed. It closes itself once the video is transcoded,
// also when that is already so before exec() runs. A local object run with
// exec(); GUI thread only.
#pragma once

#include "basedialog.h"

#include <QString>
#include <memory>

class CLabelButton;
class QLabel;

class CUpgrateVipDlg : public CBaseDialog {
    Q_OBJECT

public:
    explicit CUpgrateVipDlg(QString id);
    ~CUpgrateVipDlg() override;

    // Returns at once (Rejected, never shown) when a refresh already found
    // the video transcoded.
    int exec() override;

    void UpdateProgress();
    void Arrange();
    void Download();
    // The queue text for `count` videos ahead and `seconds` of waiting.
    static QString QueueText(int count, int seconds);

public slots:
    void onUpgrate();
    void onCheck();
    void OpenUrl(QString url);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Form {
        QLabel* labelBatch = nullptr;
        CLabelButton* labelCheck = nullptr;
    };

    void SetAccelerating(bool accelerating);
    void StopTimer();

    std::unique_ptr<Form> ui;
    CLabelButton* m_btnVip = nullptr;
    QLabel* m_labelMessage = nullptr;
    QLabel* m_labelTip = nullptr;
    QString m_id;
    int m_timer = 0;
    int m_mode = 0;
    bool m_transcoded = false;   // a refresh found status 2 or 4
};
