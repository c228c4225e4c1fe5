// The commands of the touchscreen editor's context menu, without a window: which items the
// menu offers, the choices of the action dialogs, where new areas go and how large they are,
// centring, replacing the profile's default background and starting the outside image editor.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>

namespace tamsel::editor {

class TouchscreenDocument;

namespace touchcmd {
constexpr int Separator = 0;
constexpr int AddAction = 32772;
constexpr int DeleteAction = 32774;
constexpr int EditAction = 32775;
constexpr int CenterHorizontally = 32777;
constexpr int CenterVertically = 32779;
constexpr int FillScreen = 32797;
constexpr int Unselect = 32798;
constexpr int AddKey = 32815;
constexpr int AddCheckbox = 32816;
constexpr int AddTextInput = 32817;
constexpr int AddRadioButton = 32819;
constexpr int ReplaceBackground = 32872;
constexpr int EditInImageEditor = 32874;
constexpr int AddSurvey = 32921;
constexpr int EditTimeout = 32926;
}  // namespace touchcmd

struct MenuEntry {
    int id = touchcmd::Separator;
    QString text;
    bool operator==(const MenuEntry&) const = default;
};

// The context menu for the screen shown, with the selected area (-1 for none).
QList<MenuEntry> BuildTouchscreenMenu(const TouchscreenDocument& doc, int selected,
                                      const QString& imageEditorCommandLine);

// "description (name)" of every action of the table allowed on the screen, special areas left out.
QStringList ActionChoices(const TouchscreenDocument& doc);
// The action name of a chosen "description (name)" text; empty when none matches exactly.
QString ActionOfChoice(const TouchscreenDocument& doc, const QString& choice);
// The action name inside a list item: after the last "(" and before the last ")" when they
// stand after the first character; the item itself otherwise.
QString ActionNameFromItem(const QString& item);

// Where a new area starts: the right-click point in per cent, each axis clamped to 0..90,
// cut to whole per cent for keyboard controls.
QPointF InitialPlacement(const QPoint& point, const QRect& display, bool wholePercent);

enum class NewAreaKind { Action, Key, Checkbox, RadioButton, TextInput };
// Default size in per cent (w, h) of a new area.
QSizeF DefaultAreaSize(NewAreaKind kind, const QRect& display);

// Centring: an area wider (higher) than the screen becomes as wide (high) as the screen.
void CenterAreaHorizontally(CGRect& r);
void CenterAreaVertically(CGRect& r);

// The size an image is scaled to so that it covers the screen with its proportions kept.
QSize CoverSize(const QSize& image, const QSize& screen);

// The outside image editor's command for a file: the program and its arguments, split from
// the operator's command line (quotes group words); every "%1" stands for the file, else the
// file is appended. The file is always one whole argument and never passes through a shell.
QStringList ImageEditorCommand(const QString& commandLine, const QString& path);
// "Edit in Affinity Photo", "Edit in Photoshop Elements" or "Edit in Photoshop".
QString ImageEditorMenuText(const QString& commandLine);

// Replaces the profile's default_background.jpg by a chosen JPEG: an image of the screen's
// size is copied as it is; any other size, after askResize(question) agrees, is scaled to
// cover the screen, cut to it around its centre and saved at JPEG quality 90. Returns the
// message to show when something failed (empty when done or declined).
struct BackgroundReplacement {
    bool replaced = false;
    QString error;
};
BackgroundReplacement ReplaceDefaultBackground(const QString& screenFolder, const QSize& screen, const QString& source,
                                               const std::function<bool(const QString& question)>& askResize);

}  // namespace tamsel::editor
