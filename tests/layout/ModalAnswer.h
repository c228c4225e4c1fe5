// Answers the editor's modal dialogs for the length of a scope: each dialog opened through the
// modal hook is handed to the function instead of being run.
#pragma once

#include "editor/shared/EditorUi.h"

#include <QDialog>

#include <functional>
#include <utility>

namespace tamsel::test {

struct ModalAnswer {
    explicit ModalAnswer(std::function<int(QDialog&)> f) { editor::SetModalHook(std::move(f)); }
    ~ModalAnswer() { editor::SetModalHook({}); }
};

}  // namespace tamsel::test
