/*
 * Declares the call that opens the about window.
 */
#pragma once

void OpenAboutWindow();
