/*
 * Builds StandinOptions from the command line. AddOptions declares the fixed options plus one per
 * kFieldOptions entry, and ReadOverrides turns the field options and --file/--current into one
 * overrides object. ParseStandinOptions then assembles the commands in a fixed order: a connect,
 * then one send per source, then each --run line, all marked fatal. Every send is a copy of one
 * template, so --split, --pause, --twice and the overrides apply to all of them alike.
 */
#include "standinoptions.h"

#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>

namespace {

// option is the command-line name, key is the record field it sets, and number says the value must
// be an integer rather than text.
struct FieldOption {
    const char* option;
    const char* key;
    bool number;
};

// Record fields settable from the command line, with their description keys.
const FieldOption kFieldOptions[] = {
    {"kind", "kind", false},         {"user", "user", false},
    {"cookie", "cookie", false},     {"parent", "parent", false},
    {"id", "id", false},             {"cmd", "command", false},
    {"setting", "setting", true},    {"version", "version", false},
    {"is-new", "isNew", true},       {"count", "count", true},
    {"pick", "pick", false},         {"name", "name", false},
    {"name-base64", "nameBase64", false}, {"url", "url", false},
    {"extended-recycle", "extendedRecycle", true},
};

// Parses as 64-bit so that a value just past the 32-bit range, such as 2147483648, is caught by
// the range check. out holds the parsed value even on failure.
bool ToInt(const QString& text, const QString& option, qint64 min, qint64 max, qint64& out,
           QString& error) {
    bool ok = false;
    out = text.toLongLong(&ok);
    if (ok && out >= min && out <= max)
        return true;
    error = QStringLiteral("--%1: expected a number from %2 to %3").arg(option).arg(min).arg(max);
    return false;
}

// An entry given on the command line: a JSON object, or the compact text.
QJsonValue EntryValue(const QString& entry) {
    // Only text starting with '{' is tried as JSON; the compact form, such as
    // name|id|pick|sha1|pid, stays a string.
    if (entry.startsWith(QLatin1Char('{'))) {
        const QJsonDocument doc = QJsonDocument::fromJson(entry.toUtf8());
        if (doc.isObject())
            return doc.object();
    }
    return entry;   // a bad object is reported when the record is built
}

void AddOptions(QCommandLineParser& p) {
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("connect"), QStringLiteral("Connect to a viewer (program or server name)."), QStringLiteral("name")},
        {QStringLiteral("connect-timeout"), QStringLiteral("How long to retry connecting."), QStringLiteral("ms")},
        {QStringLiteral("send"), QStringLiteral("Send the record a JSON file describes (repeatable)."), QStringLiteral("file")},
        {QStringLiteral("split"), QStringLiteral("Send each record in n chunks."), QStringLiteral("n")},
        {QStringLiteral("pause"), QStringLiteral("Pause between chunks (default 100)."), QStringLiteral("ms")},
        {QStringLiteral("twice"), QStringLiteral("Write each record twice in one write.")},
        {QStringLiteral("file"), QStringLiteral("A file entry: JSON object or name|id|pick|sha1|pid (photo: id|name|sha1|pick|size)."), QStringLiteral("entry")},
        {QStringLiteral("current"), QStringLiteral("The photo record's current picture, like --file."), QStringLiteral("entry")},
        {QStringLiteral("run"), QStringLiteral("A script line, run after the sends (repeatable)."), QStringLiteral("line")},
        {QStringLiteral("exit-after"), QStringLiteral("End after this long."), QStringLiteral("ms")},
        {QStringLiteral("idle"), QStringLiteral("End after this long without activity."), QStringLiteral("ms")},
        {QStringLiteral("no-stdin"), QStringLiteral("Do not read script lines from stdin.")},
    });
    // Each field option takes a value, and its help text names the record key; for example, --cmd
    // sets "command".
    for (const FieldOption& f : kFieldOptions)
        p.addOption({QLatin1String(f.option), QStringLiteral("Record field \"%1\".").arg(QLatin1String(f.key)),
                     QStringLiteral("value")});
}

bool ReadOverrides(const QCommandLineParser& p, QJsonObject& overrides, QString& error) {
    for (const FieldOption& f : kFieldOptions) {
        const QString option = QLatin1String(f.option);
        if (!p.isSet(option))
            continue;
        const QString value = p.value(option);
        // Text fields are stored as given, even when empty.
        if (!f.number) {
            overrides.insert(QLatin1String(f.key), value);
            continue;
        }
        qint64 n = 0;
        if (!ToInt(value, option, INT32_MIN, INT32_MAX, n, error))
            return false;
        // JSON numbers are doubles, and every 32-bit integer fits in one exactly.
        overrides.insert(QLatin1String(f.key), static_cast<double>(n));
    }
    if (p.isSet(QStringLiteral("file"))) {
        QJsonArray files;
        // values() keeps command-line order, so the files array follows the order of the --file
        // options.
        for (const QString& entry : p.values(QStringLiteral("file")))
            files.append(EntryValue(entry));
        overrides.insert(QStringLiteral("files"), files);
    }
    // Only the last --current counts, since value() returns the last one given.
    if (p.isSet(QStringLiteral("current")))
        overrides.insert(QStringLiteral("current"), EntryValue(p.value(QStringLiteral("current"))));
    return true;
}

bool OptionalMs(const QCommandLineParser& p, const char* option, int& out, QString& error) {
    // An unset option leaves out untouched, so the caller's default stays.
    if (!p.isSet(QLatin1String(option)))
        return true;
    qint64 v = 0;
    if (!ToInt(p.value(QLatin1String(option)), QLatin1String(option), 0, 86400000, v, error))
        return false;
    out = static_cast<int>(v);
    return true;
}

int DefaultIdleMs() {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue("KESTU_STANDIN_IDLE_MS", &ok);
    // An unset, unparsable, zero or negative value falls back to 60000; for example,
    // KESTU_STANDIN_IDLE_MS=0 gives 60000.
    return ok && v > 0 ? v : 60000;
}

}   // namespace

bool ParseStandinOptions(const QStringList& arguments, StandinOptions& out, QString& error) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Stand-in host for the kestu viewers."));
    AddOptions(p);
    // parse() takes the first argument as the program name, so arguments must start with it.
    if (!p.parse(arguments)) {
        error = p.errorText();
        return false;
    }
    if (p.isSet(QStringLiteral("help"))) {
        p.showHelp(0);   // does not return
    }
    if (!p.positionalArguments().isEmpty()) {
        error = QStringLiteral("unexpected argument \"%1\"").arg(p.positionalArguments().first());
        return false;
    }
    StandinOptions o;
    // Set before OptionalMs, so that --idle overrides the environment value.
    o.idleMs = DefaultIdleMs();
    o.readStdin = !p.isSet(QStringLiteral("no-stdin"));
    StandinCommand send;
    send.verb = StandinCommand::Send;
    send.fatal = true;
    send.oneWrite = p.isSet(QStringLiteral("twice"));
    StandinCommand connect;
    connect.verb = StandinCommand::Connect;
    connect.fatal = true;
    connect.ms = StandinCommand::kDefaultConnectMs;
    // The chain stops at the first bad option, so error names only that one.
    if (!OptionalMs(p, "idle", o.idleMs, error) || !OptionalMs(p, "exit-after", o.exitAfterMs, error) ||
        !OptionalMs(p, "pause", send.pauseMs, error) ||
        !OptionalMs(p, "connect-timeout", connect.ms, error) || !ReadOverrides(p, send.overrides, error))
        return false;
    if (p.isSet(QStringLiteral("split"))) {
        qint64 n = 0;
        if (!ToInt(p.value(QStringLiteral("split")), QStringLiteral("split"), 1, StandinCommand::kMaxChunks, n, error))
            return false;
        send.chunks = static_cast<int>(n);
    }
    if (p.isSet(QStringLiteral("connect"))) {
        connect.target = p.value(QStringLiteral("connect"));
        o.commands << connect;
    }
    QStringList files = p.values(QStringLiteral("send"));
    // With fields given but no --send, one record is built from an empty inline object plus the
    // overrides: --user u alone yields one send of {} with user set to u.
    if (files.isEmpty() && !send.overrides.isEmpty())
        files << QStringLiteral("{}");   // a record from the options alone
    for (const QString& file : files) {
        send.sources = QStringList{file};
        o.commands << send;
    }
    for (const QString& line : p.values(QStringLiteral("run"))) {
        StandinCommand cmd;
        // Blank or comment --run lines are dropped; a real parse error is prefixed with the line
        // that caused it.
        if (!ParseStandinCommand(line, cmd, error)) {
            if (error.isEmpty())
                continue;
            error = QStringLiteral("--run \"%1\": %2").arg(line, error);
            return false;
        }
        cmd.fatal = true;
        o.commands << cmd;
    }
    out = o;
    return true;
}
