// The survey screen generator: from the choices of the Add Survey dialog it lays out the
// on-screen keys (OK and Cancel only, a full keyboard, or an e-mail keyboard), an optional text
// field, checkbox and radio buttons, draws them in their normal and pressed looks on a flat
// background as two or four PNG images of the booth screen's size, and writes the survey's
// keyboard screen file (surveyN_keyboard.xml) with the touch area of each of them.
#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

class QPainter;
class QBrush;
class QPen;
class QFont;

namespace tamsel::editor {

// One key of a generated keyboard; x, y, w, h are fractions (0..1) of the screen.
struct CKey {
    CKey() = default;
    CKey(const QString& lowerLabel, const QString& upperLabel, const QString& lowerAction, const QString& upperAction,
         double x_, double y_, double w_, double h_)
        : x(x_),
          y(y_),
          w(w_),
          h(h_),
          lowercaseAction(lowerAction),
          uppercaseAction(upperAction),
          lowercaseLabel(lowerLabel),
          uppercaseLabel(upperLabel) {}
    double x = 0, y = 0, w = 0, h = 0;
    QString lowercaseAction, uppercaseAction, lowercaseLabel, uppercaseLabel;
};

struct SurveyInputs {
    int number = 1;  // N of surveyN_keyboard
    int width = 2048, height = 1536;
    QString screenFolder;                       // the file names are appended to it ("/" at its end)
    QString textKind = QStringLiteral("none");  // "none", "normal", "autoemail", "email"
    QString textId = QStringLiteral("text1");
    QString textCaption;
    bool textMandatory = false;
    bool addCheckbox = false;
    QString checkboxId = QStringLiteral("chkbox1");
    QString checkboxCaption;
    bool checkboxMandatory = false;
    bool addRadio = false;
    QString groupName = QStringLiteral("choices");
    QStringList radioCaptions = {QString(), QString(), QString()};  // non-empty ones first
    QColor background = QColor(32, 32, 32);
    double opacity = 1.0;
};

// The colour of the captions on a background: white on a transparent or dark one (mean of the
// three components below 100), else black.
QColor SurveyCaptionColour(const QColor& background, double opacity);

// The keys of a kind in layout order (the order of the key elements in the file).
QList<CKey> SurveyKeyboardLayout(const QString& kind, int width, int height);

// The point size of the one font of a survey: the largest whole size below the first one at
// which a test label ("del", "Cancel") reaches its key's width or the key height.
int FitSurveyFontSize(const QString& kind, int width, int height);

// Rounded rectangle of whole pixels with a corner radius of 0..255 pixels.
void FillRoundedRect(QPainter* g, const QBrush& brush, const QRect& rect, int radius);
void DrawRoundedRect(QPainter* g, const QPen& pen, const QRect& rect, int radius);
// One key: the rounded face, its outline and the label centred on it.
void DrawKeyButton(QPainter* g, const QRect& rect, int radius, const QBrush& face, const QPen& pen, const QFont& font,
                   const QBrush& labelBrush, const QString& label);

struct SurveyResult {
    QString baseName;           // survey3_keyboard
    QList<QImage> images;       // lower-case, lower-case pressed[, upper-case, upper-case pressed]
    QStringList imageSuffixes;  // "_lowercase.png", ...
    QByteArray document;        // the keyboard screen file
};

// Draws the images and builds the file without writing anything.
SurveyResult BuildSurvey(const SurveyInputs& inputs);

// Writes the survey's images and file into the screen folder (existing files are replaced).
// False when the keyboard screen file could not be written (*error then holds the message
// "Error saving keyboard settings for surveyN_keyboard"); a failed image is not reported.
bool GenerateSurvey(const SurveyInputs& inputs, QString* error = nullptr);

}  // namespace tamsel::editor
