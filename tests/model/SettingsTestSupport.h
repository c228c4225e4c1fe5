// Helpers of the settings tests: a change of any member that survives a write and a read.
#pragma once

#include "editor/model/PhotoboothSettings.h"
#include "tests/model/ModelTestSupport.h"

#include <type_traits>

namespace tamsel::test {

using tamsel::editor::ForEachSettingsFieldPair;

// Builds a text layer with one opacity animation. The layout branch of Perturb appends it, so
// nested layer and animation lists also go through the write and read.
inline editor::CAnimationLayer RoundTripTextLayer() {
    editor::CAnimationLayer l;
    l.photo = 0;
    l.useProcessedPhoto = false;
    l.text = QStringLiteral("Hello");
    l.pointSize = 40;
    l.fontName = QStringLiteral("Helvetica");
    l.alignment = QStringLiteral("center");
    l.red = 0.5;
    l.blendMode = QStringLiteral("screen");
    editor::CAnimationInstruction a;
    a.opacity = true;
    a.startOpacity = 0;
    a.startX = 10;
    l.animations.append(a);
    return l;
}

// A change of value that a write followed by a read gives back unchanged.
template <class T>
void Perturb(const editor::SettingsFieldInfo& info, T& v) {
    // The branch is chosen by the member's C++ type. A member type with no branch stops the build
    // at the static_assert at the end, so any new member type needs its own branch here.
    if constexpr (std::is_same_v<T, bool>) {
        v = !v;
    } else if constexpr (std::is_same_v<T, int>) {
        // A member flagged Duplex is set to 2 instead of being shifted by 7. For example, a
        // flagged 0 becomes 2, while an unflagged 3 becomes 10.
        v = (info.flags & editor::sf::Duplex) ? 2 : v + 7;
    } else if constexpr (std::is_same_v<T, double>) {
        v = v + 1.25;
    } else if constexpr (std::is_same_v<T, QString>) {
        v = v + QStringLiteral("x");
    } else if constexpr (std::is_same_v<T, editor::CGRect>) {
        v = editor::CGRect(v.x + 1, v.y + 2, v.w + 3, v.h + 4);
    } else if constexpr (std::is_same_v<T, editor::CGSize>) {
        v = editor::CGSize(v.w + 1, v.h + 2);
    } else if constexpr (std::is_same_v<T, editor::CGPoint>) {
        v = editor::CGPoint{v.x + 1, v.y - 2};
    } else if constexpr (std::is_same_v<T, editor::CGColor>) {
        // Colour components get fixed values between 0 and 1 rather than a shift, because
        // WriteXmlColor clamps to that range; a component shifted by 1.25 past 1 would read back
        // as 1.
        v = editor::CGColor{0.25, 0.5, 0.75, 0.125};
    } else if constexpr (std::is_same_v<T, editor::CSlideshowCustomLayout>) {
        // Turning the layout on and adding a layer makes it differ even when it started empty and
        // disabled.
        v.enable = true;
        v.w = 640;
        v.h = 480;
        v.duration = 7;
        v.suffix = QStringLiteral("_s");
        v.layers.append(RoundTripTextLayer());
    } else if constexpr (std::is_same_v<T, editor::CStringMap>) {
        // The key contains a space, so the read must turn the written element name App_settings
        // back into "App settings".
        v.insert(QStringLiteral("App settings"), QStringLiteral("x1"));
    } else if constexpr (std::is_same_v<T, editor::CPhotoArray>) {
        editor::CPhoto p;
        p.number = 2;
        p.x = 100;
        v.append(p);
    } else if constexpr (std::is_same_v<T, editor::CCaptionArray>) {
        editor::CCaption c;
        c.text = QStringLiteral("Hi");
        v.append(c);
    } else if constexpr (std::is_same_v<T, editor::CQRCodeArray>) {
        editor::CQRCode q;
        q.w = q.h = 40;
        q.text = QStringLiteral("https://x");
        v.append(q);
    } else if constexpr (std::is_same_v<T, editor::CGifCaptionArray>) {
        editor::CGifCaption c;
        c.intro = true;
        c.text = QStringLiteral("Intro");
        v.append(c);
    } else if constexpr (std::is_same_v<T, editor::CTouchscreenActionArray>) {
        v.append(editor::CTouchscreenAction(editor::CGRect(1, 2, 3, 4), QStringLiteral("gifShareEmail")));
    } else if constexpr (std::is_same_v<T, editor::CSimpleEmailTokenArray>) {
        v.append(editor::CSimpleEmailToken(QStringLiteral("{{x}}"), QStringLiteral("v"), QStringLiteral("<b>x</b>")));
    } else if constexpr (std::is_same_v<T, editor::CVideoEditList>) {
        editor::CVideoEditListItem c;
        c.endTime = 2.5;
        c.startXform = true;
        v.append(c);
    } else {
        // !sizeof(T) is always false but depends on T, so the assertion fires only when this
        // branch is instantiated for a type with no case above.
        static_assert(!sizeof(T), "no change for this type");
    }
}

}  // namespace tamsel::test
