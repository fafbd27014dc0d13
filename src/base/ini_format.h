// The settings files' format: a UTF-8 BOM, an empty first line, "[Group]" lines,
// "Key = value" lines, CR LF everywhere. Pure functions, no file access.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace ini {

struct Group {
    QString name;
    std::vector<std::pair<QString, QString>> entries;
};

QByteArray Format(const std::vector<Group> &groups);

// Fixed notation, six decimals, a dot whatever the locale; +Infinity, -Infinity, NaN.
QString FormatFloat(double value);

class Document {
public:
    explicit Document(const QByteArray &bytes);
    // The value of `key` inside `group` (both compared without regard to case),
    // or nothing when the group or the key is missing.
    std::optional<QString> value(const QString &group, const QString &key) const;

private:
    struct Line {
        QString group;  // the group this line belongs to
        QString key;
        QString value;
    };
    std::vector<Line> lines_;
    std::vector<QString> groups_;
};

// A leading decimal number with an optional sign, else 0; saturates at the int range.
int ParseInt(const QString &text);
// A leading decimal number, or +Infinity/-Infinity/NaN; else 0.
double ParseFloat(const QString &text);

}  // namespace ini
