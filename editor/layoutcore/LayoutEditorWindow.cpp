#include "editor/layoutcore/LayoutEditorWindow.h"

namespace tamsel::editor {

LayoutEditorWindow& WindowOrNone(LayoutEditorWindow* window) {
    // One function-local static instance, shared by every caller that passes null.
    static LayoutEditorWindow none;
    return window ? *window : none;
}

}  // namespace tamsel::editor
