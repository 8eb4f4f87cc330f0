// The content check's verdict on a file as the last error 7 keeps it: six
// fields joined by "@@@" (the service's message, the result code in
// decimal, the file id, the hash, the appeal ids, the label). The error
// displays turn it into a message with an appeal link.
//
// The fields are the service's texts, so none of them may carry the
// separator: Build writes every "%" as "%25" and every "@" as "%40" (no
// field then holds an "@" at all, so no text can shift a field, whatever
// it ends or starts with), and Parse reads them back. A plain message that
// goes where records are read is written the same way (PlainMessage).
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
    // Every field is read back from its written form.
    static SupervisionRecord Parse(const QString& text);
    // `message` alone, written so that Parse gives it back as the message
    // of an incomplete record (no code, no appeal).
    static QString PlainMessage(const QString& message);
    // Whether the verdict carries an appeal: all fields, code 2003.
    bool Appealable() const { return complete && code == kAppealCode; }
};
