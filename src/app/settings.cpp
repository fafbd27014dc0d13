#include "settings.h"

#include "audio/player_state.h"
#include "radio/radio_state.h"
#include "toolkit/file_rewrite.h"
#include "toolkit/ini_format.h"
#include "toolkit/os_services.h"

#include <bit>
#include <cstdint>

QString SettingsFilePath() { return tk::DataFolder() + QStringLiteral("/Ondelys.ini"); }

void ReadSettings() {
    std::optional<QByteArray> bytes = tk::ReadWholeFile(SettingsFilePath());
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
    static Written last{};  // UI thread only
    Written now{SettingsFilePath(), p.main.device, p.cue.device, p.main.volume, p.cue.volume, radio().volume, {}};
    if (now == last) {
        tk::WriteIfChanged(now.path, last.content);
        return;
    }
    now.content = ini::Format({{QStringLiteral("Player"),
                                {{QStringLiteral("DevicePrincipal"), QString::number(p.main.device)},
                                 {QStringLiteral("DevicePreecoute"), QString::number(p.cue.device)},
                                 {QStringLiteral("MasterVolume"), ini::FormatFloat(p.main.volume)},
                                 {QStringLiteral("Preecoute"), ini::FormatFloat(p.cue.volume)}}},
                               {QStringLiteral("RadioPlayer"),
                                {{QStringLiteral("masterradiovolume"), ini::FormatFloat(radio().volume)}}}});
    tk::WriteIfChanged(now.path, now.content);
    last = std::move(now);
}
