/*
 * Writes groups of settings as text, and reads such text back into a flat list of lines that each
 * carry their group's name. The constructor decodes the bytes and parses them in one pass; lookups
 * then scan that list and give back trimmed text, which the number readers can turn into an int or
 * a double. Nothing is escaped on writing, so a key or value must stay on one line, and its outer
 * blanks are lost on reading.
 */
#include "base/ini_format.h"

#include <QList>
#include <QStringDecoder>
#include <charconv>
#include <climits>
#include <cmath>
#include <limits>

namespace ini {

QByteArray Format(const std::vector<Group> &groups) {
    QByteArray out("\xEF\xBB\xBF\r\n");
    for (const Group &g : groups) {
        out += '[' + g.name.toUtf8() + "]\r\n";
        for (const auto &[key, value] : g.entries)
            out += key.toUtf8() + " = " + value.toUtf8() + "\r\n";
    }
    return out;
}

QString FormatFloat(double value) {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("+Infinity") : QStringLiteral("-Infinity");
    // The largest double has 309 digits before the dot; with a sign, the dot and six decimals that
    // makes 317 characters, so the buffer always suffices.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

namespace {

bool IsBlank(QChar c) { return c == ' ' || c == '\t'; }

QString TrimBlanks(QStringView text) {
    qsizetype start = 0, end = text.size();
    while (start < end && IsBlank(text[start]))
        ++start;
    while (end > start && IsBlank(text[end - 1]))
        --end;
    return text.mid(start, end - start).toString();
}

QString Decode(const QByteArray &bytes) {
    // A BOM settles the encoding: invalid bytes then become replacement characters, with no turn
    // to Latin-1.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    // Without a BOM the file is in the system's 8-bit code page: UTF-8 here, Latin-1 when it is not valid UTF-8.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace

Document::Document(const QByteArray &bytes) {
    const QString text = Decode(bytes);
    QString group;
    bool inGroup = false;
    for (QStringView raw : QStringView(text).split(u'\n')) {
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        qsizetype start = 0;
        while (start < raw.size() && IsBlank(raw[start]))
            ++start;
        QStringView line = raw.mid(start);
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            qsizetype close = line.indexOf(u']');
            // A '[' without its ']' is no group line and falls through to the key test: "[a=b"
            // gives the key "[a".
            if (close > 0) {
                group = line.mid(1, close - 1).toString();
                groups_.push_back(group);
                inGroup = true;
                continue;
            }
        }
        qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || !inGroup)
            continue;
        // Split at the first '=', so a value may hold others: "k = a=b" gives "a=b".
        lines_.push_back({group, TrimBlanks(line.left(eq)), TrimBlanks(line.mid(eq + 1))});
    }
}

std::optional<QString> Document::value(const QString &group, const QString &key) const {
    // In file order, so the first of duplicate keys wins, even when its group appears twice.
    for (const Line &l : lines_)
        if (l.group.compare(group, Qt::CaseInsensitive) == 0 && l.key.compare(key, Qt::CaseInsensitive) == 0)
            return l.value;
    return std::nullopt;
}

int ParseInt(const QString &text) {
    QByteArray latin = text.trimmed().toLatin1();
    const char *p = latin.constData();
    const char *end = p + latin.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    long long value = 0;
    bool any = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        any = true;
        if (value <= LLONG_MAX / 10)
            value = value * 10 + (*p - '0');
        // Pinned one past INT_MAX, so further digits cannot overflow, and "-2147483648" still
        // comes out as INT_MIN below.
        if (value > INT_MAX)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (!any)
        return 0;
    if (negative)
        return value > INT_MAX ? INT_MIN : -static_cast<int>(value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

double ParseFloat(const QString &text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1String("+Infinity")) || t.startsWith(QLatin1String("Infinity")))
        return std::numeric_limits<double>::infinity();
    if (t.startsWith(QLatin1String("-Infinity")))
        return -std::numeric_limits<double>::infinity();
    if (t.startsWith(QLatin1String("NaN")))
        return std::numeric_limits<double>::quiet_NaN();
    QByteArray latin = t.toLatin1();
    const char *p = latin.constData();
    const char *end = p + latin.size();
    bool negative = false;
    // The sign is read by hand because from_chars refuses a leading '+'. A second sign fails the
    // next test, so "+-5" gives 0.
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    // Only plain decimal notation: "inf", "nan" and hex forms are not numbers here.
    if (p == end || !((*p >= '0' && *p <= '9') || *p == '.'))
        return 0;
    double value = 0;
    auto result = std::from_chars(p, end, value, std::chars_format::fixed);
    // from_chars leaves the value untouched here, so the text decides: 1 and 400 zeros gives
    // infinity, "0." with 400 zeros and a 1 gives 0.
    if (result.ec == std::errc::result_out_of_range) {
        // Too many digits for a double: huge unless it starts with "0." or ".".
        bool tiny = *p == '.' || (*p == '0' && p + 1 < end && p[1] == '.');
        value = tiny ? 0 : std::numeric_limits<double>::infinity();
    }
    else if (result.ec != std::errc())
        return 0;
    return negative ? -value : value;
}

}  // namespace ini
