// The content check's verdict on a file as the last error 7 keeps it: six
// fields joined by "@@@" (the service's message, the result code in
// decimal, the file id, the hash, the appeal ids, the label). The error
// displays turn it into a message with an appeal link.
#pragma once

#include <QString>

struct SupervisionRecord {
    QString message;
    int code = 0;
    QString fileId;
    QString sha1;
    QString appealIds;
    QString label;
    bool complete = false;   // Parse: all six fields were there

    static constexpr int kAppealCode = 2003;

    QString Build() const;
    // Splits at "@@@" keeping empty fields: the first is the message; with
    // six or more, the others are read too (a code that is no number is 0).
    static SupervisionRecord Parse(const QString& text);
    // Whether the verdict carries an appeal: all fields, code 2003.
    bool Appealable() const { return complete && code == kAppealCode; }
};
