#include "settings.h"

#include "app/ini_format.h"
#include "audio/player_state.h"
#include "radio/radio_state.h"
#include "toolkit/os_services.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <bit>
#include <cstdint>
#include <sys/stat.h>

QString SettingsFilePath() { return tk::DataFolder() + QStringLiteral("/Ondelys.ini"); }
QString RadioSettingsFilePath() { return tk::DataFolder() + QStringLiteral("/Ondelysradio.ini"); }

namespace {

std::optional<QByteArray> ReadWhole(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// What a file held when we last checked it, and how it looked then, so that an
// unchanged file costs one stat a turn rather than a read.
struct Checked {
    QByteArray content;
    struct stat seen {};
};

bool SameFile(const struct stat &a, const struct stat &b) {
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Replaces the file only when its bytes differ; a kill mid-write leaves the old file whole.
void WriteIfChanged(const QString &path, const QByteArray &content) {
    static QHash<QString, Checked> checked;
    const QByteArray native = QFile::encodeName(path);
    struct stat now {};
    bool exists = stat(native.constData(), &now) == 0;
    auto known = checked.find(path);
    if (exists && known != checked.end() && known->content == content && SameFile(known->seen, now))
        return;
    if (!exists || ReadWhole(path) != content) {
        QDir().mkpath(tk::DataFolder());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(content);
        if (!file.commit() || stat(native.constData(), &now) != 0)
            return;
    }
    checked.insert(path, {content, now});
}

}  // namespace

void ReadSettings() {
    std::optional<QByteArray> bytes = ReadWhole(SettingsFilePath());
    if (!bytes)
        return;
    ini::Document doc(*bytes);
    auto integer = [&](const char *group, const char *key, int missing) {
        auto v = doc.value(group, key);
        return v ? ini::ParseInt(*v) : missing;
    };
    auto real = [&](const char *group, const char *key) {
        auto v = doc.value(group, key);
        return v ? float(ini::ParseFloat(*v)) : 1.0f;
    };
    PlayerState &p = player();
    p.main.device = integer("Player", "DevicePrincipal", 0);
    p.cue.device = integer("Player", "DevicePreecoute", 0);
    p.main.volume = real("Player", "MasterVolume");
    p.cue.volume = real("Player", "Preecoute");
    radio().volume = real("RadioPlayer", "masterradiovolume");
}

void WriteSettings() {
    const PlayerState &p = player();
    // The text is made again only when a value changed: most turns change nothing, and
    // then cost one stat of the file.
    struct Written {
        QString path;
        int mainDevice, cueDevice;
        float masterVolume, cueVolume, radioVolume;
        QByteArray content;
        bool operator==(const Written &o) const {
            // Bitwise, so that a NaN read from a hand-edited file compares equal to itself.
            const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
            return path == o.path && mainDevice == o.mainDevice && cueDevice == o.cueDevice &&
                   same(masterVolume, o.masterVolume) && same(cueVolume, o.cueVolume) &&
                   same(radioVolume, o.radioVolume);
        }
    };
    static Written last{};
    Written now{SettingsFilePath(), p.main.device, p.cue.device, p.main.volume, p.cue.volume, radio().volume, {}};
    if (now == last) {
        WriteIfChanged(now.path, last.content);
        return;
    }
    now.content = ini::Format({{QStringLiteral("Player"),
                                {{QStringLiteral("DevicePrincipal"), QString::number(p.main.device)},
                                 {QStringLiteral("DevicePreecoute"), QString::number(p.cue.device)},
                                 {QStringLiteral("MasterVolume"), ini::FormatFloat(p.main.volume)},
                                 {QStringLiteral("Preecoute"), ini::FormatFloat(p.cue.volume)}}},
                               {QStringLiteral("RadioPlayer"),
                                {{QStringLiteral("masterradiovolume"), ini::FormatFloat(radio().volume)}}}});
    WriteIfChanged(now.path, now.content);
    last = std::move(now);
}

void ReadRadioVersion() {
    std::optional<QByteArray> bytes = ReadWhole(RadioSettingsFilePath());
    if (!bytes)
        return;
    if (auto v = ini::Document(*bytes).value("RadioVersion", "listeradio"))
        radio().directoryVersion = *v;
}

void WriteRadioVersion() {
    WriteIfChanged(RadioSettingsFilePath(),
                   ini::Format({{QStringLiteral("RadioVersion"),
                                 {{QStringLiteral("listeradio"), radio().directoryVersion}}}}));
}
