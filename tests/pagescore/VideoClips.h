// Video edit lists for the tests: clips of given times and speeds, and lists of clips told apart
// by their start time.
#pragma once

#include "editor/pagescore/VideoEditList.h"

#include <QString>

namespace tamsel::test {

inline editor::CVideoEditListItem clip(double start, double end, double startSpeed = 1, double endSpeed = 1) {
    editor::CVideoEditListItem c;
    c.startTime = start;
    c.endTime = end;
    c.startSpeed = startSpeed;
    c.endSpeed = endSpeed;
    return c;
}

// Clips told apart by their start time: A=1, B=2, C=3, D=4.
inline editor::CVideoEditList clips(const char* names) {
    editor::CVideoEditList list;
    for (const char* n = names; *n; ++n) list << clip(*n - 'A' + 1, 10);
    return list;
}
inline QString names(const editor::CVideoEditList& list) {
    QString s;
    for (const editor::CVideoEditListItem& c : list) s += QChar('A' + int(c.startTime) - 1);
    return s;
}

}  // namespace tamsel::test
