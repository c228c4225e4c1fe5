/*
 * Holds the rules behind the Add Survey form: id validation and normalisation, the next free
 * survey number and the screen size (both found by scanning the screen folder), the help text with
 * each chosen field's answer token, and the OK checks. SurveyHelpText only reads the form.
 * CheckSurveyForm rewrites the ids and radio captions in place, so after it the form holds the
 * values the survey is built from.
 */
#include "editor/touchscreencore/SurveyForm.h"

#include "editor/touchscreencore/TouchscreenDocument.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>

namespace tamsel::editor {

namespace {

// Kept apart from IsValidSurveyId, which accepts leading and trailing underscores;
// NormalizeSurveyId strips them from the two ids, so only group names and the help text need this
// test.
bool edgeUnderscore(const QString& s) { return s.startsWith(QLatin1Char('_')) || s.endsWith(QLatin1Char('_')); }

// The first complaint about an id, or empty.
QString idProblem(const QString& id, const char* empty, const char* invalid, const char* edge) {
    if (id.isEmpty()) return QString::fromUtf8(empty);
    if (!IsValidSurveyId(id)) return QString::fromUtf8(invalid);
    if (edgeUnderscore(id)) return QString::fromUtf8(edge);
    return {};
}

}  // namespace

bool IsValidSurveyId(const QString& id) {
    if (id.isEmpty()) return false;
    // QChar::isLetter and isDigit accept any script, so "név_2" passes while "a-b" or "a b" fails
    // at its first bad character.
    for (const QChar c : id)
        if (!c.isLetter() && !c.isDigit() && c != QLatin1Char('_')) return false;
    return true;
}

QString NormalizeSurveyId(const QString& id) {
    QString s = id;
    while (s.contains(QLatin1String("__"))) s.replace(QLatin1String("__"), QLatin1String("_"));
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('_'))) s.chop(1);
    while (s.startsWith(QLatin1Char('_'))) s.remove(0, 1);
    return s;
}

int NextSurveyNumber(const QString& screenFolder) {
    int next = 1;
    // An empty path is not scanned, since QDir of an empty path would list the current directory.
    if (screenFolder.isEmpty()) return next;
    // N must start with 1-9 and has at most nine digits, so toInt cannot overflow; e.g.
    // survey3_keyboard.xml and SURVEY7_keyboard_lowercase.png give 8, while survey03_keyboard.xml
    // is ignored.
    static const QRegularExpression survey(QStringLiteral("^survey([1-9][0-9]{0,8})_keyboard(\\.xml|_.*\\.png)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& name : QDir(screenFolder).entryList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = survey.match(name);
        if (m.hasMatch()) next = std::max(next, m.captured(1).toInt() + 1);
    }
    return next;
}

QSize SurveyScreenSize(const CPhotoboothSettings& settings, const QString& screenFolder) {
    QSize size = ProfileScreenSize(settings);
    if (screenFolder.isEmpty()) return size;
    for (const QFileInfo& info :
         QDir(screenFolder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase)) {
        const QString name = info.fileName().toLower();
        if (name.startsWith(QLatin1Char('.')) ||
            !(name.endsWith(QLatin1String(".jpg")) || name.endsWith(QLatin1String(".png"))))
            continue;
        if (!name.startsWith(QLatin1String("ready"))) continue;
        QImageReader reader(info.filePath());
        // Without auto-transform the stored size is reported, not one turned by an orientation
        // tag; an unreadable file gives an invalid size, which the check below skips.
        reader.setAutoTransform(false);
        const QSize s = reader.size();
        if (s.width() > 0 && s.height() > 0) size = s;
    }
    return size;
}

// Builds three lines (checkbox, radio group, text), each holding a token such as
// {survey2_chbox_news} or the first problem with that id; an unchosen field leaves its line empty.
QString SurveyHelpText(const SurveyForm& f, const QString& surveyName) {
    if (f.textKind == QLatin1String("none") && !f.addCheckbox && !f.addRadio)
        return QStringLiteral("Please select a survey field");
    // The token of a field's survey data, or what is wrong with its id.
    const auto tokenOr = [&surveyName](const QString& problem, const char* what, const char* infix,
                                       const QString& id) -> QString {
        if (!problem.isEmpty()) return problem;
        return QStringLiteral("Token to access ") + QLatin1String(what) + QStringLiteral(" survey data: {") +
               surveyName + QLatin1String(infix) + id + QLatin1Char('}');
    };
    QString text;
    if (f.addCheckbox) {
        const QString id = f.checkboxId.trimmed();
        const QString problem = idProblem(id, "Please enter an id for the checkbox",
                                          "Checkbox id must only contain letters, numbers and underscores",
                                          "Checkbox id must not start or end with an underscore");
        text += tokenOr(problem, "checkbox", "_chbox_", id);
    }
    text += QLatin1Char('\n');
    if (f.addRadio) {
        const QString problem = idProblem(f.groupName, "Please enter a group name for the radio buttons",
                                          "Radio button group name must only contain letters, numbers and underscores",
                                          "Radio button group name must not start or end with an underscore");
        text += tokenOr(problem, "radio button", "_radio_", f.groupName);
    }
    text += QLatin1Char('\n');
    // The automatic e-mail field always uses the id autoemail, so no id is checked for it.
    if (f.textKind == QLatin1String("autoemail")) {
        text += tokenOr(QString(), "text", "_text_", QStringLiteral("autoemail"));
    } else if (f.textKind != QLatin1String("none")) {
        const QString id = f.textId.trimmed();
        const QString problem = idProblem(id, "Please enter an id for the text entry",
                                          "Text entry id must only contain letters, numbers and underscores",
                                          "Text entry must not start or end with an underscore");
        text += tokenOr(problem, "text", "_text_", id);
    }
    // Trimming drops the empty lines of unchosen fields at either end, while an empty line between
    // two chosen fields stays.
    return text.trimmed();
}

// Returns the first failure in the order checkbox, radio group, text entry, radio captions; the
// ids are normalised first and stay rewritten even when a later check fails.
QString CheckSurveyForm(SurveyForm& f) {
    if (!f.addCheckbox && !f.addRadio && f.textKind == QLatin1String("none"))
        return QStringLiteral("Please select a checkbox and/or prompt");
    f.checkboxId = NormalizeSurveyId(f.checkboxId);
    f.textId = NormalizeSurveyId(f.textId);
    if (f.addCheckbox) {
        if (f.checkboxId.isEmpty()) return QStringLiteral("Please enter an id for the checkbox");
        if (!IsValidSurveyId(f.checkboxId))
            return QStringLiteral(
                "Checkbox id must only contain letters, numbers and underscores and must start and end with a letter "
                "or number");
    }
    if (f.addRadio) {
        if (f.groupName.isEmpty()) return QStringLiteral("Please enter a group name for the radio buttons");
        if (!IsValidSurveyId(f.groupName))
            return QStringLiteral(
                "Radio button group name must only contain letters, numbers and underscores and must start and end "
                "with a letter or number");
        if (edgeUnderscore(f.groupName))
            return QStringLiteral("Radio button group name must not start or end with an underscore");
    }
    if (f.textKind != QLatin1String("none")) {
        if (f.textId.isEmpty()) return QStringLiteral("Please enter an id for the text entry");
        if (!IsValidSurveyId(f.textId))
            return QStringLiteral(
                "Text entry id must only contain letters, numbers and underscores and must start and end with a letter "
                "or number");
    }
    if (f.addRadio) {
        QStringList captions;
        // Trimmed, non-empty captions are kept in order and padded with empty ones to three; e.g.
        // {" A", "", "B"} becomes {"A", "B", ""}.
        for (const QString& c : f.radioCaptions)
            if (!c.trimmed().isEmpty()) captions << c.trimmed();
        if (captions.size() < 2) return QStringLiteral("Please enter at least two radio button captions");
        while (captions.size() < 3) captions << QString();
        f.radioCaptions = captions;
    }
    return {};
}

}  // namespace tamsel::editor
