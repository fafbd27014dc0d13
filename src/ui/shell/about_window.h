#pragma once

void OpenAboutWindow();
