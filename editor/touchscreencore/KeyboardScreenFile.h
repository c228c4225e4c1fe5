// The keyboard screen file beside a keyboard screen's images (keyboard_email.xml,
// survey3_keyboard.xml): the screen's timeout and its controls with their rectangles.
//
//   <tamsel_didav version="...">
//     <keyboard_settings type="keyboard_email" timeout="30">
//       <chkbox mandatory="1" set="0" id="news" x=".." y=".." w=".." h=".."/>
//       <radio_btn group="g" id="a" set="1" x=".." .../>
//       <text_input id="email" initialValue="" font_height="5" x=".." y=".." w=".." h=".."
//                   alignment="center" regex="" maxChars="0" mandatory="1">
//         <color red="0" green="0" blue="0" alpha="1"/>
//       </text_input>
//       <key lowercase_action="a" uppercase_action="A" x=".." y=".." w=".." h=".."/>
//     </keyboard_settings>
//   </tamsel_didav>
//
// Numbers are written with "%g"; rectangles are in per cent of the screen.
#pragma once

#include "editor/model/SettingsItems.h"

#include <QList>
#include <QString>
#include <optional>

namespace tamsel::editor {

constexpr int kDefaultKeyboardTimeout = 30;

struct KeyboardScreenFileContents {
    int timeout = kDefaultKeyboardTimeout;  // seconds, 0 = disabled
    // Every element with a complete rectangle as the touch area of its control, in file order.
    QList<CTouchscreenAction> areas;
};

// Reads a keyboard screen file; nothing when it is missing, is no XML, has another root than
// tamsel_didav or no keyboard_settings. The controls are made for the keyboard screen named
// after the file.
std::optional<KeyboardScreenFileContents> ReadKeyboardScreenFile(const QString& path);

// The document of keyboard screen `screenName` (path's base name) from the touch areas:
// first every checkbox, radio button and text input of that screen in list order, then every
// key; other areas and controls whose text cannot be read are left out.
QByteArray KeyboardScreenFileBytes(const QString& path, int timeout, const QList<CTouchscreenAction>& areas);

// Writes that document to path (temporary file renamed into place).
bool WriteKeyboardScreenFile(const QString& path, int timeout, const QList<CTouchscreenAction>& areas,
                             QString* error = nullptr);

}  // namespace tamsel::editor
