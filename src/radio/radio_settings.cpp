/*
 * Moves the accepted directory version between radio().directoryVersion and an ini file. Reading
 * and writing share one path and the same section and key, so a change to either name must be made
 * in both functions.
 */
#include "radio_settings.h"

#include "radio/radio_state.h"
#include "base/file_rewrite.h"
#include "base/ini_format.h"
#include "base/os_services.h"

QString RadioSettingsFilePath() { return base::DataFolder() + QStringLiteral("/Ondelysradio.ini"); }

void ReadRadioVersion() {
    std::optional<QByteArray> bytes = base::ReadWholeFile(RadioSettingsFilePath());
    if (!bytes)
        return;
    if (auto v = ini::Document(*bytes).value("RadioVersion", "listeradio"))
        radio().directoryVersion = *v;
}

std::optional<QString> WriteRadioVersion() {
    // A value here is the reason for a failure.
    const std::optional<QString> reason = base::WriteIfChanged(
        RadioSettingsFilePath(),
        ini::Format({{QStringLiteral("RadioVersion"), {{QStringLiteral("listeradio"), radio().directoryVersion}}}}));
    if (reason)
        return base::SaveFailureText(*reason, QStringLiteral("de la version des radios"));
    return std::nullopt;
}
