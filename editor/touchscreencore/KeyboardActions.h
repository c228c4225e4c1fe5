// The controls of a keyboard screen (keys, checkboxes, radio buttons, text inputs) as the
// action texts of touch areas, which the editor keeps while it is open:
//
//   checkbox      S:chkbox:{"id":..,"mandatory":..,"set":..}
//   radio button  S:radio:{"id":..,"group":..,"set":..}
//   text input    S:text:{"id":..,"value":..,"fontColor":..,"fontHeight":..,"mandatory":..,
//                         "regex":..,"alignment":..,"maxChars":..}
//   key           S:<lower-case action>{|}<upper-case action>
//
// S is the keyboard screen name (KeyboardScreenName). JSON is compact with the members in
// that order. fontColor is 0x00BBGGRR, fontHeight the height in per cent x 100 (truncated).
// A key side that itself holds "{|}", or a lower-case side that begins like another control
// ("text:"), is kept with a marker character, so that every key text splits back into the
// sides it was made of and is never taken for another kind of control.
#pragma once

#include <QString>

namespace tamsel::editor {

// The name of the keyboard screen an image or keyboard file belongs to: the file name without
// folder and extension, cut before the first "_" at or after its 11th character when it is
// longer than 10 characters (keyboard_email_lowercase.png -> keyboard_email,
// survey10_keyboard_uppercase.png -> survey10_keyboard); a name without such a "_" is kept
// whole (keyboard_sync.png -> keyboard_sync).
QString KeyboardScreenName(const QString& fileNameOrPath);

QString MakeCheckboxAction(const QString& screenPath, bool mandatory, const QString& set, const QString& id);
QString MakeRadioAction(const QString& screenPath, const QString& set, const QString& group, const QString& id);
QString MakeTextInputAction(const QString& screenPath, double fontHeightPercent, quint32 fontColor, const QString& id,
                            const QString& value, int alignment, const QString& regex, int maxChars, bool mandatory);
QString MakeKeyAction(const QString& screenPath, const QString& lower, const QString& upper);

// Whether the text has the form of that control (case-sensitive).
bool IsCheckboxAction(const QString& action);
bool IsRadioAction(const QString& action);
bool IsTextInputAction(const QString& action);

struct CheckboxControl {
    bool mandatory = false;
    QString set;
    QString id;
};
struct RadioControl {
    QString set;
    QString group;
    QString id;
};
struct TextInputControl {
    quint32 fontColor = 0;
    double fontHeight = 0;  // per cent of the screen height
    QString id;
    QString value;
    int alignment = 0;  // 0 left, 1 centre, 2 right
    QString regex;
    int maxChars = 0;
    bool mandatory = false;
};
struct KeyControl {
    QString screen;
    QString lower;
    QString upper;
};

// Readers: true when the text has the form and its JSON reads as an object (then *out holds
// the members; a missing member reads as empty, 0 or false). False leaves *out unchanged, also
// for a text of the form whose JSON is broken: such a control cannot be shown, edited or
// written.
bool ParseCheckboxAction(const QString& action, CheckboxControl* out);
bool ParseRadioAction(const QString& action, RadioControl* out);
bool ParseTextInputAction(const QString& action, TextInputControl* out);
bool ParseKeyAction(const QString& action, KeyControl* out);

// The short text naming a control on the canvas of the given screen image ("chkbox id=news",
// "radio choices:btn1", "text id=email", a key's side(s), "ERROR!" for a key text that does
// not split). An unreadable checkbox, radio or text input shows its whole text.
QString GetControlDisplayText(const QString& screenFileName, const QString& action);

}  // namespace tamsel::editor
