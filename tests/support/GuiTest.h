// The fixture of window tests: the test's temporary root (the per-user settings live there), a
// scripted prompter that answers every message box and dialog, and pictures of windows:
//
//     TEST_F(CBaseDialogGuiTest, ...)        // class CBaseDialogGuiTest : public CGuiTest {};
//     {
//         CMyDlg dlg;
//         dlg.show();
//         Screenshot(&dlg);                  // build/screenshots/CBaseDialogGuiTest.<test>.png
//
// Tests run offscreen (QT_QPA_PLATFORM=offscreen, set by tarvex_add_gui_test); the offscreen
// desktop has one screen of 800 x 600 at 0,0.
#pragma once

#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempRoot.h"

#include <QString>

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

class QImage;
class QWidget;

class CGuiTest : public ::testing::Test
{
protected:
    const CTempRoot& Root() const;
    CScriptedPrompter& Prompter() { return m_prompter; }

    // Writes a picture of the widget to build/screenshots/<suite>.<test>.png, or
    // <suite>.<test>-<suffix>.png for one of several, and returns its path.
    QString Screenshot(QWidget* pWidget, const QString& strSuffix = {});
    // The same with a popup (an open menu, a drop-down list), a window of its own, drawn over the
    // widget where it shows on the screen.
    QString Screenshot(QWidget* pWidget, QWidget* pPopup, const QString& strSuffix);

    // Delivers what is posted so far, without waiting for timers.
    static void ProcessPostedEvents();
    // Runs the event loop until the condition holds or the limit (generous) has passed.
    static bool WaitForEvents(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit = std::chrono::milliseconds(60000));

    // The colour that most of a picture's drawn pixels lean to: "red", "yellow", "green", "blue" or
    // "other"; with bGreys also "grey" for pixels of little colour, which otherwise do not count.
    // Transparent pixels and the magenta key colour are not drawn.
    static QString MostColour(const QImage& image, bool bGreys = false);

private:
    static QString ScreenshotPath(const QString& strSuffix);

    CScriptedPrompter m_prompter;
};
