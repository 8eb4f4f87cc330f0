// The stand-in's output: one line per event on stdout, flushed at once, as
// "WORD key=value key=value ...". Values are UTF-8 with spaces, control
// characters and the separators % | , [ ] " written as %XX, so a line splits
// on spaces and a value decodes with QByteArray::fromPercentEncoding.
#pragma once

#include <QString>

struct MainRecord;

QString EscapeLineValue(const QString& text);
// A secret is never printed: only its length, as "<N bytes>".
QString SecretSummary(const QString& secret);
// "MAININFOR conn=N operate=.. parent=.. ids=.. count=.. appId=.. list=[name|pick|dir,...]"
QString FormatMainRecordLine(int conn, const MainRecord& rec);
void PrintLine(const QString& line);
