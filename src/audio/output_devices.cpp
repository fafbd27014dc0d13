#include "output_devices.h"

#include "audio/audio_api.h"
#include "toolkit/controls.h"
#include "ui/ids.h"

namespace {

QString signature;

void FillSelector(int selector) {
    QString chosen = tk::ListSelectedIndex(selector) >= 0 ? tk::ControlText(selector) : QString();
    tk::ListClear(selector);
    AudioDeviceInfo info{};
    for (int device = 0; audio().GetDeviceInfo && audio().GetDeviceInfo(device, &info); ++device) {
        QString name = QString::fromUtf8(info.name ? info.name : "");
        if (!name.isEmpty() && (info.flags & AUDIO_DEVICE_ENABLED))
            tk::ListAddRow(selector, {name});
    }
    SelectByText(selector, chosen);
}

}  // namespace

QString BuildDeviceSignature() {
    QString text;
    AudioDeviceInfo info{};
    for (int device = 0; audio().GetDeviceInfo && audio().GetDeviceInfo(device, &info); ++device)
        text += QString::fromUtf8(info.name ? info.name : "") + ':' + QString::number(info.flags) + '|';
    signature = text;
    return text;
}

void CheckDeviceChange() {
    QString previous = signature;
    if (BuildDeviceSignature() == previous)
        return;
    FillMainOutputSelector();
    FillCueOutputSelector();
}

void FillMainOutputSelector() { FillSelector(ids::MainOutputSelector); }
void FillCueOutputSelector() { FillSelector(ids::CueOutputSelector); }

void SelectByText(int selector, const QString &text) {
    for (int row = 0; row < tk::ListCount(selector); ++row) {
        if (tk::ListText(selector, row) == text) {
            tk::ListSelect(selector, row);
            return;
        }
    }
    if (tk::ListCount(selector) > 0)
        tk::ListSelect(selector, 0);
}

// Moving a deck to another card comes with the output work still to come.
void SwitchMainOutput() {}
void SwitchCueOutput() {}
