// The output device of each deck and the two selectors that choose them.
#pragma once

#include <QString>

QString BuildDeviceSignature();
void CheckDeviceChange();
void FillMainOutputSelector();
void FillCueOutputSelector();
void SelectByText(int selector, const QString &text);
void SwitchMainOutput();
void SwitchCueOutput();
