// What the host's page address may show in the viewer: a web page (http or
// https with a host) or a local PDF file, given as an absolute path or a
// file: URL. A local address counts as a PDF only when both its own name
// and that of the file it resolves to (links followed) end in ".pdf" and
// the file is a regular file that starts with "%PDF-". Anything else (other
// local files, data:, javascript:, other schemes) is refused, so that a
// record can never make the viewer run a script or show a local file it has
// no business showing.
#pragma once

#include <QString>
#include <QUrl>

struct HostUrl {
    enum Kind { Refused, WebPage, LocalPdf };

    Kind kind = Refused;
    QUrl url;         // what to load; empty when refused
    QString reason;   // why it was refused
    // Refused only because the local PDF it names is not there yet (no
    // file, or fewer bytes than the PDF mark): a document the host is
    // still producing is waited for.
    bool pdfMissing = false;

    // The host's text, as the record carries it.
    static HostUrl Check(const QString& text);
    // Whether `text` names a local PDF file (exists or not) by its form.
    static bool NamesLocalPdf(const QString& text);
};
