// The text a program shows for the data center's last error: rich text in
// which the message is always escaped and the only markup is the appeal
// link of a content-check verdict (Appeal::LinkHtml).
#pragma once

#include <QMap>
#include <QString>

struct PlayErrorTexts {
    QMap<int, QString> whenEmpty;   // the text of a code whose message is empty
    QString linkStyle;              // style of the appeal link

    static PlayErrorTexts Video();
    static PlayErrorTexts Music();
};

// Code PLAY_ERROR_FORBIDDEN with a message is a supervision record: its
// message, plus the appeal link when it can be appealed. Other codes show
// the message, or `whenEmpty`'s text for an empty one.
QString PlayErrorText(int code, const QString& message, const PlayErrorTexts& texts);
