#include "radio_settings.h"

#include "radio/radio_state.h"
#include "toolkit/file_rewrite.h"
#include "toolkit/ini_format.h"
#include "toolkit/os_services.h"

QString RadioSettingsFilePath() { return tk::DataFolder() + QStringLiteral("/Ondelysradio.ini"); }

void ReadRadioVersion() {
    std::optional<QByteArray> bytes = tk::ReadWholeFile(RadioSettingsFilePath());
    if (!bytes)
        return;
    if (auto v = ini::Document(*bytes).value("RadioVersion", "listeradio"))
        radio().directoryVersion = *v;
}

void WriteRadioVersion() {
    tk::WriteIfChanged(RadioSettingsFilePath(),
                       ini::Format({{QStringLiteral("RadioVersion"),
                                     {{QStringLiteral("listeradio"), radio().directoryVersion}}}}));
}
