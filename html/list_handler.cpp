#include "html/list_handler.h"

#include <algorithm>
#include <cstdio>

#include "html/text_util.h"

namespace gtrx {
namespace {

constexpr int kListIndent = 720;  // half an inch per level
constexpr int kHangingIndent = -360;
constexpr unsigned char kSymbolBullet = 0xB7;

}  // namespace

ListHandler::ListType ListHandler::ListTypeOf(ElementKind kind) {
    switch (kind) {
        case ElementKind::Dl:
            return ListType::Dl;
        case ElementKind::Dir:
            return ListType::Dir;
        case ElementKind::Menu:
            return ListType::Menu;
        case ElementKind::Ol:
            return ListType::Ol;
        default:
            return ListType::Ul;
    }
}

int ListHandler::depth() const {
    return static_cast<int>(std::min<size_t>(stack_.size(), 32767));
}

void ListHandler::handle(ElementKind kind, TagFlag flag, const HtmlToken& previous) {
    bool start = flag == TagFlag::Start;
    switch (kind) {
        case ElementKind::Dl:
        case ElementKind::Dir:
        case ElementKind::Menu:
        case ElementKind::Ol:
        case ElementKind::Ul: {
            ListType type = ListTypeOf(kind);
            out_.recordBreak("");
            if (start) {
                stack_.push_back({type});
                break;
            }
            auto innermost = std::find_if(stack_.rbegin(), stack_.rend(),
                                          [type](const ListLevel& l) { return l.type == type; });
            if (innermost != stack_.rend()) {
                stack_.erase(std::next(innermost).base());
            }
            break;
        }
        case ElementKind::Dt:
        case ElementKind::Dd:
            if (start) {
                out_.emit(FlatFileCode::HR);
                writeIndent((depth() + (kind == ElementKind::Dd ? 1 : 0)) * kListIndent, 0);
            }
            break;
        case ElementKind::Li:
            if (start) {
                startItem(previous);
            }
            break;
        default:
            break;
    }
}

void ListHandler::startItem(const HtmlToken& previous) {
    if (previous.kind != ElementKind::P) {
        out_.emit(FlatFileCode::HR);
    }
    writeIndent(depth() * kListIndent, kHangingIndent);
    if (!stack_.empty() && stack_.back().type == ListType::Ol) {
        char number[16];
        std::snprintf(number, sizeof number, "%d.", ++stack_.back().counter);
        out_.writeRaw(number);
    } else {
        out_.emit(FlatFileCode::FT, FontRecord{"Symbol", 1, 3});
        out_.writeRaw(std::string_view(reinterpret_cast<const char*>(&kSymbolBullet), 1));
        out_.emit(FlatFileCode::FT);
    }
    out_.emit(FlatFileCode::TB);
}

void ListHandler::writeIndent(int left, int firstLine) {
    out_.emit(FlatFileCode::IN, IndentRecord{ClampTwips(left), ClampTwips(firstLine), 0});
}

}  // namespace gtrx
