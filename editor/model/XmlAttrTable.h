// One table per layout object of the attributes its element carries: each entry names an
// attribute, the member it is read into and written from, and the rule it is read and written
// by. One read loop and one write loop serve every table (as the settings tables do for the
// settings store), so an attribute's name is spelled once.
//
// A member's type gives the attribute's form:
//   double   "%g" (AppendAttrG); an absent or empty attribute leaves the member as it is
//   int      a whole number (AppendAttrD); an absent or empty attribute leaves the member;
//            with choices, the text of its choice instead (see XmlAttrRule)
//   bool     "1" or "0"; read by the entry's flag rule, absent reads as off
//   QString  the text; absent reads as empty
// Entries are written in the table's order.
#pragma once

#include "editor/model/XmlHelpers.h"

#include <QString>
#include <pugixml.hpp>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tamsel::editor {

template <class S>
struct XmlAttrRule {
    // Written only when this holds for the object (null: always). Reading takes every entry.
    bool (*writeIf)(const S& object) = nullptr;
    // double: written truncated to a whole number and read as one (absent reads as 0).
    bool wholeNumber = false;
    XmlFlagRead flag = XmlFlagRead::One;
    // QString: an empty (or absent) text reads as this; null: as empty.
    const char* emptyReadsAs = nullptr;
    // QString: an empty text is not written.
    bool omitWhenEmpty = false;
    // int: the texts of the values 0, 1, ...; a value outside them is written as the first, and
    // any other text (or none) reads as 0.
    std::span<const char* const> choices = {};
    // An element that lacks this attribute, or has it empty, is not complete (complete()).
    bool required = false;
};

template <class S>
struct XmlAttr {
    using Target = std::variant<double S::*, int S::*, bool S::*, QString S::*>;
    const char* name;
    Target target;
    XmlAttrRule<S> rule = {};
};

template <class S>
class XmlAttrTable {
public:
    explicit XmlAttrTable(std::vector<XmlAttr<S>> entries) : entries_(std::move(entries)) {}

    void read(const pugi::xml_node& element, S& object) const {
        for (const XmlAttr<S>& e : entries_) {
            std::visit(
                [&](auto target) {
                    using T = decltype(target);
                    auto& member = object.*target;
                    if constexpr (std::is_same_v<T, double S::*>) {
                        if (!e.rule.wholeNumber) {
                            ReadXmlAttrDouble(element, e.name, member);
                            return;
                        }
                        int whole = 0;
                        ReadXmlAttrInt(element, e.name, whole);
                        member = whole;
                    } else if constexpr (std::is_same_v<T, int S::*>) {
                        if (e.rule.choices.empty()) {
                            ReadXmlAttrInt(element, e.name, member);
                            return;
                        }
                        const QString text = AttrTextOr(element, e.name);
                        member = 0;
                        for (size_t i = 0; i < e.rule.choices.size(); ++i)
                            if (text == QLatin1String(e.rule.choices[i])) member = int(i);
                    } else if constexpr (std::is_same_v<T, bool S::*>) {
                        member = ReadXmlAttrFlag(element, e.name, e.rule.flag);
                    } else {
                        member = AttrTextOr(element, e.name);
                        if (member.isEmpty() && e.rule.emptyReadsAs) member = QString::fromLatin1(e.rule.emptyReadsAs);
                    }
                },
                e.target);
        }
    }

    // Whether the element has every required attribute, each with a text.
    bool complete(const pugi::xml_node& element) const {
        for (const XmlAttr<S>& e : entries_)
            if (e.rule.required && !*element.attribute(e.name).value()) return false;
        return true;
    }

    void write(pugi::xml_node element, const S& object) const {
        for (const XmlAttr<S>& e : entries_) {
            if (e.rule.writeIf && !e.rule.writeIf(object)) continue;
            std::visit(
                [&](auto target) {
                    using T = decltype(target);
                    const auto& member = object.*target;
                    if constexpr (std::is_same_v<T, double S::*>) {
                        if (e.rule.wholeNumber)
                            AppendAttrD(element, e.name, TruncateToInt(member));
                        else
                            AppendAttrG(element, e.name, member);
                    } else if constexpr (std::is_same_v<T, int S::*>) {
                        if (e.rule.choices.empty())
                            AppendAttrD(element, e.name, member);
                        else
                            AppendAttr(element, e.name,
                                       QLatin1String(member >= 0 && size_t(member) < e.rule.choices.size()
                                                         ? e.rule.choices[size_t(member)]
                                                         : e.rule.choices[0]));
                    } else if constexpr (std::is_same_v<T, bool S::*>) {
                        AppendAttrFlag(element, e.name, member);
                    } else if (!(e.rule.omitWhenEmpty && member.isEmpty())) {
                        AppendAttr(element, e.name, member);
                    }
                },
                e.target);
        }
    }

private:
    std::vector<XmlAttr<S>> entries_;
};

// The four colour attributes ("red", "green", "blue", "alpha") of an object with those members.
template <class S>
std::vector<XmlAttr<S>> XmlColorAttrs(XmlAttrRule<S> rule = {}) {
    return {{"red", &S::red, rule}, {"green", &S::green, rule}, {"blue", &S::blue, rule}, {"alpha", &S::alpha, rule}};
}

// Entries of several lists, in order.
template <class S>
std::vector<XmlAttr<S>> JoinXmlAttrs(std::initializer_list<std::vector<XmlAttr<S>>> parts) {
    std::vector<XmlAttr<S>> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace tamsel::editor
